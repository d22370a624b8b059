/*
 * Supplies the catalogue, its background facts and the site positions to the commands.
 * LoadCatalogue fills the caller's catalogue, while VisitCatalogue hands sites to a callback. Both
 * register the bundled site file first, so it is in place if the search needs it, and report
 * skipped files afterwards.
 */
#include "ctl/site_source.h"

#include <algorithm>
#include <cstdio>

#include "ctl/data_files.h"
#include "data/bundled_catalogue.h"
#include "data/bundled_site_positions.h"
#include "platform/kernel/text.h"

namespace ctl {

namespace {

void SetBundledCatalogue() {
    // Static, so the text is fetched once and stays valid until the program ends.
    static const std::string bundled = DataFileText("DGPSSites.csv", BundledCatalogue());
    kvCSiteCatalogue::SetBundledSiteFile(bundled);
    BundledAbout();  // the earlier names a restore of the settings reads through
}

void SayPassedOver(const kvCSiteCatalogue& catalogue) {
    for (const auto& [path, reason] : catalogue.passedOver)
        std::fprintf(stderr, "ostrel-ctl: passed over %s: %s\n", DevicePathText(path).c_str(),
                     WideToUtf8(reason).c_str());
}

}  // namespace

void LoadCatalogue(kvCSiteCatalogue& catalogue) {
    SetBundledCatalogue();
    catalogue.LoadSiteList();
    SayPassedOver(catalogue);
}

void VisitCatalogue(const kvCSiteCatalogue::kvCSiteVisitor& visit) {
    SetBundledCatalogue();
    kvCSiteCatalogue catalogue;
    catalogue.VisitSiteList(visit);
    SayPassedOver(catalogue);
}

std::string DevicePathText(const std::wstring& devicePath) {
    std::string text = WideToUtf8(devicePath);
    // Drops one leading backslash: "\Windows\DGPSSites.csv" becomes "Windows/DGPSSites.csv".
    if (!text.empty() && text.front() == '\\') text.erase(0, 1);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

const kvSCatalogueAbout& BundledAbout() {
    // The static's initializer runs once, so later calls just return what was set.
    static const bool set = [] {
        SetCarriedCatalogueAbout(BundledCatalogueAbout());
        return true;
    }();
    (void)set;
    return CarriedCatalogueAbout();
}

SitePositions LoadSitePositions() {
    SitePositions positions;
    positions.Load(DataFileText("DGPSSitePositions.tsv", BundledSitePositions()));
    return positions;
}

}  // namespace ctl
