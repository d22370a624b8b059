#pragma once
// SHA-256 of a byte string, as 64 lower-case hex digits (what sha256sum
// prints). Names the catalogue copies the program has written.
#include <string>
#include <string_view>

std::string Sha256Hex(std::string_view bytes);
