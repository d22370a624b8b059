#pragma once
// The program's copy of the site catalogue in Windows/. It is the program's
// own, as a handheld's ROM is: a copy that is byte for byte a catalogue an
// earlier release bundled, or what the program last wrote there (its SHA-256
// is kept in Windows/.DGPSSites.csv.bundled), is replaced by the bundled one;
// a copy the user changed is kept.
#include <string>
#include <string_view>

enum class kvECatalogueCopy {
    Missing,  // no Windows/DGPSSites.csv
    Current,  // the bundled catalogue itself
    Earlier,  // what an earlier release wrote: replaced at the next start
    Changed,  // the user's own (or not a plain file): kept
};

// earlierHashes: the hex SHA-256 of every catalogue an earlier release
// bundled, one a line (what sha256sum prints; the rest of a line is ignored).
kvECatalogueCopy ExamineCatalogueCopy(const std::string& windows, std::string_view bundled,
                                      std::string_view earlierHashes);

// Seeds a missing copy, replaces an earlier one and records the hash of what
// it wrote. Every write goes to a file of this process's own first, synced,
// then renamed (or linked, for a copy that is missing, so one that appeared
// meanwhile stays), so a reader sees the old file or the new one whole.
// FALSE, with the reason in problem, when a missing copy cannot be put in
// place; an earlier copy that cannot be replaced stays, with a debug line.
bool UpdateCatalogueCopy(const std::string& windows, std::string_view bundled, std::string_view earlierHashes,
                         std::string& problem);
