/*
 * Holds sites in a compact form until they are printed. Add splits each one: the name goes to the
 * end of one shared string, the region and country pair is stored once through PlaceOf, and the
 * rest goes into a small record. Ranking and cutting touch only the records, so the offsets and
 * indexes in them stay valid, and At joins the parts again.
 */
#include "ctl/kept_sites.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace ctl {

// The NUL keeps pairs such as "ab", "c" and "a", "bc" apart. A new pair gets the size of places
// before the push as its index, so the first is 0.
std::uint32_t KeptSites::PlaceOf(const std::string& region, const std::string& country) {
    std::string key = region;
    key += '\0';  // no name holds one
    key += country;
    const auto [at, added] = placeByKey.try_emplace(std::move(key), static_cast<std::uint32_t>(places.size()));
    if (added) places.push_back({region, country});
    return at->second;
}

namespace {

constexpr double kNoDistance = std::numeric_limits<double>::quiet_NaN();

std::optional<double> Distance(double km) { return std::isnan(km) ? std::nullopt : std::optional<double>(km); }

}  // namespace

void KeptSites::Add(const kvCBeaconSite& site, std::optional<double> distanceKm) {
    const ShownSite shown = Shown(site, distanceKm);
    // Names past 4 GiB would need far more memory than the machine's.
    if (beacons.size() + shown.beacon.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    Kept kept{distanceKm.value_or(kNoDistance),
              shown.frequencyKHz,
              static_cast<std::uint32_t>(beacons.size()),
              PlaceOf(shown.region, shown.country),
              static_cast<std::uint16_t>(shown.beacon.size()),  // a field's 255 characters, 4 bytes each at most
              {shown.stationIds[0], shown.stationIds[1]},
              static_cast<BYTE>(shown.bitRate)};
    // Appended only after kept has taken the old size as the offset where this name starts.
    beacons += shown.beacon;
    sites.push_back(kept);
}

void KeptSites::RankByDistance() {
    // The distances become optionals again for the comparison, because a NaN compares false with
    // everything and would give the sort no consistent order.
    std::stable_sort(sites.begin(), sites.end(),
                     [](const Kept& a, const Kept& b) { return NearerFirst(Distance(a.distanceKm), Distance(b.distanceKm)); });
}

void KeptSites::KeepFirst(std::size_t count) {
    if (sites.size() > count) sites.resize(count);
}

ShownSite KeptSites::At(std::size_t index) const {
    const Kept& kept = sites[index];
    const Place& place = places[kept.place];
    return {place.region,
            place.country,
            beacons.substr(kept.beaconAt, kept.beaconBytes),
            kept.frequencyKHz,
            kept.bitRate,
            {kept.stationIds[0], kept.stationIds[1]},
            Distance(kept.distanceKm)};
}

}  // namespace ctl
