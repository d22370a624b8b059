#include "ctl/site_source.h"

#include "ctl/data_files.h"
#include "data/bundled_catalogue.h"
#include "data/bundled_site_positions.h"
#include "platform/storage/file.h"

namespace ctl {

void LoadCatalogue(kvCSiteCatalogue& catalogue) {
    if (catalogue.LoadSiteList() && !catalogue.allSites.empty()) return;
    catalogue.ClearSiteList();
    const std::string text = DataFileText("DGPSSites.csv", BundledCatalogue());
    kvCFile file;
    if (file.OpenMemory(text)) catalogue.LoadSiteRecords(file, L"(bundled) DGPSSites.csv");
}

SitePositions LoadSitePositions() {
    SitePositions positions;
    positions.Load(DataFileText("DGPSSitePositions.tsv", BundledSitePositions()));
    return positions;
}

}  // namespace ctl
