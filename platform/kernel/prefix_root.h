#pragma once
// Where the prefix is: $OSTREL_PREFIX, or ${XDG_DATA_HOME:-$HOME/.local/share}/ostrel.
// Here, below the storage, because the named objects live in the prefix too.
#include <string>

// The prefix directory (not created).
std::string PrefixRoot();
