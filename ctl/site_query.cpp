/*
 * Tests sites against a filter, measures their distance from a place and ranks them. QuerySites
 * runs SiteMatches on each site of the catalogue, looks up distances for those that pass if near
 * is set, and then sorts. Names are compared with both sides folded, and BundledAbout supplies the
 * link from earlier names to present ones.
 */
#include "ctl/site_query.h"

#include <algorithm>
#include <cmath>

#include "ctl/site_source.h"
#include "platform/kernel/name_fold.h"

namespace ctl {

namespace {

constexpr double kFrequencyToleranceKHz = 0.05;

std::wstring Folded(const wchar_t* text) { return FoldName(text ? text : L""); }

// A country's earlier formal name still finds it, so scripts written
// against it keep working.
bool SameCountry(const wchar_t* text, const std::wstring& name) {
    // Only the asked name is brought up to date; the site's own country is compared as it stands.
    return SameName(text, name) || SameName(text, BundledAbout().CountryNow(name));
}

std::wstring Text(const wchar_t* text) { return text ? text : L""; }

// A site file of the user's may still carry the names of an earlier
// release: those find the position as today's names do.
std::optional<Position> PositionOf(const kvCBeaconSite& site, const SitePositions& positions) {
    if (auto at = positions.Find(Text(site.GetCountry()), Text(site.GetBeacon()), site.GetFrequency())) return at;
    // A site listed as renamed is looked up under its new country and beacon, and that answer is
    // final even when empty. The country alone is updated only for sites not listed.
    if (const kvSSiteNames* now = BundledAbout().RenamedSite(site.GetRegion(), site.GetCountry(), site.GetBeacon()))
        return positions.Find(now->country, now->beacon, site.GetFrequency());
    return positions.Find(BundledAbout().CountryNow(Text(site.GetCountry())), Text(site.GetBeacon()),
                          site.GetFrequency());
}

}  // namespace

bool SiteMatches(const kvCBeaconSite& site, const SiteFilter& filter) {
    if (filter.region && !SameName(site.GetRegion(), *filter.region)) return false;
    if (filter.country && !SameCountry(site.GetCountry(), *filter.country)) return false;
    if (filter.namePart && !ContainsName(site.GetBeacon(), *filter.namePart)) return false;
    if (filter.exactName && !SameName(site.GetBeacon(), *filter.exactName)) return false;
    // Asking for 298.5 accepts 298.46, which is 0.04 away, but not 298.4.
    if (filter.frequencyKHz && std::fabs(site.GetFrequency() - *filter.frequencyKHz) > kFrequencyToleranceKHz)
        return false;
    return true;
}

std::optional<double> SiteDistanceKm(const kvCBeaconSite& site, const SitePositions& positions, const Position& near) {
    if (const auto at = PositionOf(site, positions)) return DistanceKm(near, *at);
    return std::nullopt;
}

bool NearerFirst(const std::optional<double>& a, const std::optional<double>& b) {
    // With both distances missing this is false either way round, so the two count as equal, as
    // the sort's strict ordering requires.
    if (!a || !b) return a.has_value() && !b.has_value();
    return *a < *b;
}

bool SameName(const wchar_t* text, const std::wstring& name) { return Folded(text) == Folded(name.c_str()); }

bool ContainsName(const wchar_t* text, const std::wstring& part) {
    // A part that folds to nothing is found at position 0 and so matches any name.
    return Folded(text).find(Folded(part.c_str())) != std::wstring::npos;
}

std::vector<SiteRow> QuerySites(const kvCSiteCatalogue& catalogue, const SitePositions& positions,
                                const SiteFilter& filter) {
    std::vector<SiteRow> rows;
    for (const auto& site : catalogue.allSites) {
        if (!SiteMatches(*site, filter)) continue;
        // The row keeps the pointer, not a copy, so the catalogue must outlive the rows.
        rows.push_back({site, filter.near ? SiteDistanceKm(*site, positions, *filter.near) : std::nullopt});
    }
    if (filter.near) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const SiteRow& a, const SiteRow& b) { return NearerFirst(a.distanceKm, b.distanceKm); });
    }
    return rows;
}

}  // namespace ctl
