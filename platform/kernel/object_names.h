#pragma once
// Names of named objects as file names in the objects directory.
//
// "kvOstrel.TerminateEvent" stays as it is; every other character becomes an
// escape ("a/b" is "a%2Fb", "é" is "%E9", "€" is "%u20AC"), and a leading '.'
// is escaped too, so a name can never be ".", "..", a path, or collide with
// the directory's own files (which begin with '.'), and two names never share
// a file. Encodings too long for a file name are replaced by a hash ("~...");
// the object file keeps the whole encoding to tell a collision apart.
#include <string>
#include <string_view>

// Longest object name, in characters, as on the original platform.
constexpr std::size_t kMaxObjectNameLength = 260;

// The escaped name; empty when name is empty or too long.
std::string EncodeObjectName(std::wstring_view name);

// The file name for an encoded name: the encoding itself, or its hash.
std::string ObjectFileName(const std::string& encodedName);
