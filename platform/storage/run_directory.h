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
#include <string>
#include <vector>

// The folder the running program writes to (not created).
std::string RunDirectory();

// Every folder a reader should look in, the program's first: a cron job has
// no XDG_RUNTIME_DIR, so /run/user/<uid> stands in for it.
std::vector<std::string> RunDirectoryCandidates();

// The name under $XDG_RUNTIME_DIR/ostrel for a prefix path.
std::string RunDirectoryName(const std::string& prefix);

// Makes RunDirectory() (0700) when missing. False when it cannot be made, is
// not a directory of this user (a link, say) or is open to others.
bool EnsureRunDirectory(std::string& directory);

// Replaces directory/name with text: written to a private temporary file in
// the same folder, fsync'd, renamed over the old file. A reader sees the old
// file or the new one, never a torn one. False (old file kept) on failure.
bool ReplaceFileAtomically(const std::string& directory, const std::string& name, const std::string& text);
