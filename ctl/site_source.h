#pragma once
// The catalogue the program would load: the site file it finds in the prefix
// (MyDevice first, then Windows), or, without one (no prefix yet, or no
// file), the bundled catalogue, which the program would copy into a new
// prefix. The bundled files come from <exe dir>/../share/ostrel/, else from
// the copies compiled in (data_files.h).
#include "ctl/site_positions.h"
#include "sites/site_catalogue.h"

namespace ctl {

void LoadCatalogue(kvCSiteCatalogue& catalogue);
SitePositions LoadSitePositions();

}  // namespace ctl
