#pragma once
#include <string_view>

// The positions of the bundled catalogue's sites (data/DGPSSitePositions.tsv),
// compiled in. ostrel-ctl ranks by them and the simulator places its
// stations by them; the site-file reader never reads them.
std::string_view BundledSitePositions();
