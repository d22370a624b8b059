#include "ctl/site_query.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace ctl {

namespace {

constexpr double kFrequencyToleranceKHz = 0.05;

std::wstring Folded(const wchar_t* text) {
    std::wstring folded = text ? text : L"";
    for (wchar_t& c : folded) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return folded;
}

std::wstring Text(const wchar_t* text) { return text ? text : L""; }

bool Matches(const kvCBeaconSite& site, const SiteFilter& filter) {
    if (filter.region && !SameName(site.GetRegion(), *filter.region)) return false;
    if (filter.country && !SameName(site.GetCountry(), *filter.country)) return false;
    if (filter.namePart && !ContainsName(site.GetBeacon(), *filter.namePart)) return false;
    if (filter.exactName && !SameName(site.GetBeacon(), *filter.exactName)) return false;
    if (filter.frequencyKHz && std::fabs(site.GetFrequency() - *filter.frequencyKHz) > kFrequencyToleranceKHz)
        return false;
    return true;
}

}  // namespace

bool SameName(const wchar_t* text, const std::wstring& name) { return Folded(text) == Folded(name.c_str()); }

bool ContainsName(const wchar_t* text, const std::wstring& part) {
    return Folded(text).find(Folded(part.c_str())) != std::wstring::npos;
}

std::vector<SiteRow> QuerySites(const kvCSiteCatalogue& catalogue, const SitePositions& positions,
                                const SiteFilter& filter) {
    std::vector<SiteRow> rows;
    for (const auto& site : catalogue.allSites) {
        if (!Matches(*site, filter)) continue;
        SiteRow row{site, std::nullopt};
        if (filter.near) {
            if (const auto at = positions.Find(Text(site->GetCountry()), Text(site->GetBeacon()), site->GetFrequency()))
                row.distanceKm = DistanceKm(*filter.near, *at);
        }
        rows.push_back(row);
    }
    if (filter.near) {
        std::stable_sort(rows.begin(), rows.end(), [](const SiteRow& a, const SiteRow& b) {
            if (!a.distanceKm || !b.distanceKm) return a.distanceKm.has_value() && !b.distanceKm.has_value();
            return *a.distanceKm < *b.distanceKm;
        });
    }
    return rows;
}

}  // namespace ctl
