#pragma once
#include <string_view>

// The positions of the bundled catalogue's sites (data/DGPSSitePositions.tsv),
// compiled in. Only ostrel-ctl reads them; the site-file reader never does.
std::string_view BundledSitePositions();
