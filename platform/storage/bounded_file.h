#pragma once
// A small data file read whole, safely: opened non-blocking, so a FIFO or a
// device put in its place cannot hang the reader in open(); checked through
// the open descriptor to be a regular file (what was opened is what is
// checked, however the path changes meanwhile); read up to a bound, so a
// file that grows while it is read is refused, not read without end.
#include <cstddef>
#include <string>

enum class kvEBoundedRead { Read, Missing, NotRegular, TooLarge, Failed };

// path is relative to folder (a directory descriptor, or AT_FDCWD). With
// noFollow a link in the last component is refused (NotRegular). error is
// errno for Missing and Failed.
kvEBoundedRead ReadBoundedFile(int folder, const std::string& path, std::size_t maxBytes, bool noFollow,
                               std::string& text, int& error);

// Why an outcome other than Read came: "is not a regular file", "is larger
// than 65536 bytes", "No such file or directory".
std::string BoundedReadProblem(kvEBoundedRead outcome, int error, std::size_t maxBytes);
