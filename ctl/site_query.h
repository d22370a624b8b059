#pragma once
// Picking sites out of the catalogue: by region and country (whole names,
// or a country's earlier name) and by a part of the beacon's name, all
// without regard to letter case or accents (name_fold.h);
// ranked by great-circle distance from a place when one is given, sites
// without a known position last, in catalogue order.
#include <optional>
#include <string>
#include <vector>

#include "ctl/option_values.h"
#include "sites/site_positions.h"
#include "sites/site_catalogue.h"

namespace ctl {

struct SiteFilter {
    std::optional<std::wstring> region;
    std::optional<std::wstring> country;
    std::optional<std::wstring> namePart;
    std::optional<std::wstring> exactName;  // tune site NAME
    std::optional<double> frequencyKHz;     // within 0.05 kHz
    std::optional<Position> near;
};

struct SiteRow {
    const kvCBeaconSite* site;
    std::optional<double> distanceKm;  // set with near and a known position
};

std::vector<SiteRow> QuerySites(const kvCSiteCatalogue& catalogue, const SitePositions& positions,
                                const SiteFilter& filter);
// One site against the filter's names and frequency (near ranks, it does
// not filter).
bool SiteMatches(const kvCBeaconSite& site, const SiteFilter& filter);
// From near to the site; none when its position is unknown.
std::optional<double> SiteDistanceKm(const kvCBeaconSite& site, const SitePositions& positions, const Position& near);
// The ranking order, for a stable sort: sites with a distance first,
// nearest first, the others after them.
bool NearerFirst(const std::optional<double>& a, const std::optional<double>& b);

// Letter case and accents ignored.
bool SameName(const wchar_t* text, const std::wstring& name);
bool ContainsName(const wchar_t* text, const std::wstring& part);

}  // namespace ctl
