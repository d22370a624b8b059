#pragma once
// The prefix's run-time folder, where the running program leaves what other
// programs may read while it runs (status.json).
//
//   $XDG_RUNTIME_DIR/ostrel/<name>   when XDG_RUNTIME_DIR is set (a tmpfs,
//                                    so a board's SD card is not written
//                                    every second)
//   $PREFIX/run                      otherwise
//
// <name> is derived from the prefix path (its last component and a hash of
// the whole absolute path), so two prefixes never share a folder and every
// process of one prefix finds the same one. Both folders are 0700.
//
// Only a private folder counts: a real folder (not a link) of this user,
// closed to group and others, and under $XDG_RUNTIME_DIR its ostrel/ folder
// too. Anyone may point XDG_RUNTIME_DIR at a folder others can write to, and
// what they plant there must not pass for the receiver's status. The writer
// and the readers pass over a runtime folder that is not private and use
// $PREFIX/run instead.
#include <mutex>
#include <string>
#include <vector>

// The folder the running program writes to (not created).
std::string RunDirectory();

// Every folder a reader should look in, the program's first: a cron job has
// no XDG_RUNTIME_DIR, so /run/user/<uid> stands in for it.
std::vector<std::string> RunDirectoryCandidates();

// The name under $XDG_RUNTIME_DIR/ostrel for a prefix path.
std::string RunDirectoryName(const std::string& prefix);

// Opens directory for reading the files in it (O_DIRECTORY descriptor) when
// it is private (see above; its ostrel/ parent too when it lies under one).
// -1 otherwise: problem empty when it does not exist, else why it is not
// used ("belongs to user 65534", "is a link", "is open to group or others").
int OpenRunFolder(const std::string& directory, std::string& problem);

// Makes the run-time folder (0700) when missing: RunDirectory(), or
// $PREFIX/run when the runtime folder is not private (said once in the
// debug output). False when neither can be made or is private, or when the
// prefix does not exist (it is never made here).
bool EnsureRunDirectory(std::string& directory);
// The same, giving the made folder as an open O_DIRECTORY descriptor (-1 on
// failure), which the caller closes.
int OpenEnsuredRunDirectory(std::string& directory);

// Replaces directory/name with text: written to a private temporary file in
// the same folder, closed, renamed over the old file (not fsync'd: it is
// run state). A reader sees the old file or the new one, never a torn one. False (old file kept, errno saying
// why) on failure.
bool ReplaceFileAtomically(const std::string& directory, const std::string& name, const std::string& text);
// The same in a folder open as a descriptor.
bool ReplaceFileIn(int folder, const std::string& name, const std::string& text);

// EnsureRunDirectory and ReplaceFileAtomically for one file of the running
// program. A failure writes a debug line ("status.json could not be written:
// No space left on device") when it is new: not again every time it repeats.
bool PublishRunFile(const std::string& name, const std::string& text);

// PublishRunFile for a writer that publishes again and again (a status every
// second): it keeps the run folder open and checks it again only when a
// write there fails (the folder removed, the disk full), so one report costs
// a create, a write and a rename. Safe to call from several threads.
class kvCRunFileWriter {
public:
    kvCRunFileWriter() = default;
    ~kvCRunFileWriter();
    kvCRunFileWriter(const kvCRunFileWriter&) = delete;
    kvCRunFileWriter& operator=(const kvCRunFileWriter&) = delete;

    bool Publish(const std::string& name, const std::string& text);

private:
    std::mutex mutex;
    int folder = -1;
};
