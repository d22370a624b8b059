#pragma once
#include <string_view>

// The site file shipped with the program (data/DGPSSites.csv), compiled in.
std::string_view BundledCatalogue();
// What is known of it (data/DGPSSitesAbout.tsv, see make_catalogue.py): the
// day its facts were checked, the services left out, the earlier names.
std::string_view BundledCatalogueAbout();
// The hashes of the catalogues earlier releases bundled
// (data/earlier_catalogues.sha256), one a line.
std::string_view EarlierBundledCatalogueHashes();
