#pragma once
// The catalogue the program would load: the site file it finds in the prefix
// (MyDevice first, then Windows; one with no site is passed over), or,
// without one (no prefix yet, or no usable file), the bundled catalogue, which the program would copy into a new
// prefix. The bundled files come from <exe dir>/../share/ostrel/, else from
// the copies compiled in (data_files.h).
#include <string>

#include "ctl/option_values.h"
#include "sites/catalogue_about.h"
#include "sites/site_catalogue.h"

namespace ctl {

// Says on standard error which site files it passed over, and why.
void LoadCatalogue(kvCSiteCatalogue& catalogue);
// The same catalogue's sites one at a time, none of them kept (see
// kvCSiteCatalogue::VisitSiteList).
void VisitCatalogue(const kvCSiteCatalogue::kvCSiteVisitor& visit);
// A device path as the user sees it in the prefix: "Windows/DGPSSites.csv".
std::string DevicePathText(const std::wstring& devicePath);
SitePositions LoadSitePositions();
// What is known of the bundled catalogue (catalogue_about.h).
const kvSCatalogueAbout& BundledAbout();

}  // namespace ctl
