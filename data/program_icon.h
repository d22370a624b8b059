#pragma once
#include <string_view>

// The program icon (data/ostrel.svg), compiled in: a beacon mast.
std::string_view ProgramIconSvg();
