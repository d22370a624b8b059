#pragma once
// The commands the simulated receiver understands, parsed from one line that
// a client wrote. Lines end at CR or LF; anything in front of the last '$' of
// a line is noise and ignored; a checksum, when present, must be right.
//
//   $GPMSK,,A,,A,1          search by itself, status every second
//   $GPMSK,313.0,M,100,M,1  313.0 kHz at 100 bps (the frequency may carry a
//   $GPMSK, 99.5,M,200,M,0  leading blank), no status sentences
//   $PCSI,1                 full status now and after every status sentence
//   $PCSI,1,0               no more full status
//
// Header-only so the tests and the fuzz target use the very code the
// simulator runs.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sim/nmea_text.h"
#include "sim/protocol_names.h"

namespace sim {

// The longest status interval the receiver takes.
inline int MaxStatusInterval() { return static_cast<int>(BeaconReceiverProtocol().maxStatusInterval); }

struct ReceiverCommand {
    enum class Kind { Tune, FullStatusOn, FullStatusOff };
    Kind kind = Kind::Tune;
    // Tune: each of frequency and rate is either fixed (M) or searched (A).
    bool frequencyFixed = false;
    double frequencyKHz = 0.0;
    bool rateFixed = false;
    int bitRate = 0;
    int statusInterval = 0;
};

inline std::vector<std::string_view> SplitFields(std::string_view body) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = body.find(',');
        fields.push_back(body.substr(0, comma));
        if (comma == std::string_view::npos) return fields;
        body.remove_prefix(comma + 1);
    }
}

// Decimal digits only, value within [low, high].
inline bool ParseBoundedInteger(std::string_view text, int low, int high, int& value) {
    if (text.empty()) return false;
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || text.front() == '-') return false;
    if (parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// " 99.5", "313.0", "313": leading blanks, then a plain positive decimal.
inline bool ParseFrequency(std::string_view text, double& kHz) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty() || !(text.front() >= '0' && text.front() <= '9')) return false;
    double parsed = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (!std::isfinite(parsed) || parsed <= 0.0 || parsed >= 10000.0) return false;
    kHz = parsed;
    return true;
}

// A mode letter and its value: "A" ignores the value (searched), "M" needs it.
template <typename Parse>
bool ParseModeField(std::string_view value, std::string_view mode, bool& fixed, Parse parse) {
    if (mode == "A") {
        fixed = false;
        return true;
    }
    if (mode != "M") return false;
    fixed = true;
    return parse(value);
}

// $GPMSK,313.0,M,100,M,1 (fields after the name: frequency, its mode, rate,
// its mode, status interval).
inline bool ParseTuneFields(const std::vector<std::string_view>& fields, ReceiverCommand& command) {
    if (fields.size() != 6) return false;
    ReceiverCommand tune;
    tune.kind = ReceiverCommand::Kind::Tune;
    if (!ParseModeField(fields[1], fields[2], tune.frequencyFixed,
                        [&](std::string_view text) { return ParseFrequency(text, tune.frequencyKHz); }))
        return false;
    if (!ParseModeField(fields[3], fields[4], tune.rateFixed,
                        [&](std::string_view text) { return ParseBoundedInteger(text, 1, 999, tune.bitRate); }))
        return false;
    if (!ParseBoundedInteger(fields[5], 0, MaxStatusInterval(), tune.statusInterval)) return false;
    command = tune;
    return true;
}

// $PCSI,1 or $PCSI,1,1 asks for the full status; $PCSI,1,0 withdraws it.
inline bool ParseFullStatusFields(const std::vector<std::string_view>& fields, ReceiverCommand& command) {
    if (fields.size() < 2 || fields.size() > 3 || fields[1] != "1") return false;
    if (fields.size() == 2 || fields[2] == "1") {
        command.kind = ReceiverCommand::Kind::FullStatusOn;
        return true;
    }
    if (fields[2] != "0") return false;
    command.kind = ReceiverCommand::Kind::FullStatusOff;
    return true;
}

// One line as a client wrote it, without its line end.
inline bool ParseReceiverCommand(std::string_view line, ReceiverCommand& command) {
    const std::size_t dollar = line.rfind('$');
    if (dollar == std::string_view::npos) return false;
    std::string_view body;
    bool hasChecksum = false;
    if (!SplitSentence(line.substr(dollar), body, hasChecksum)) return false;
    const std::vector<std::string_view> fields = SplitFields(body);
    if (fields[0] == TuneCommandName()) return ParseTuneFields(fields, command);
    if (fields[0] == FullStatusCommandName()) return ParseFullStatusFields(fields, command);
    return false;
}

}  // namespace sim
