#pragma once
#include <string_view>

// The site file shipped with the program (data/DGPSSites.csv), compiled in.
std::string_view BundledCatalogue();
