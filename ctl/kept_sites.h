#pragma once
// The sites `sites` must hold before it prints (to rank them, or to size the
// table's columns), as little of each as the printed line needs: the texts
// in UTF-8, a region and country pair once however many sites name it.
// 32 bytes a site and its name, where the whole catalogue takes some 130.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ctl/site_output.h"

namespace ctl {

class KeptSites {
public:
    void Add(const kvCBeaconSite& site, std::optional<double> distanceKm);
    // Nearest first, sites without a distance last, each in the order added.
    void RankByDistance();
    void KeepFirst(std::size_t count);
    std::size_t Size() const { return sites.size(); }
    ShownSite At(std::size_t index) const;

private:
    struct Kept {
        double distanceKm;  // NaN: none
        double frequencyKHz;
        std::uint32_t beaconAt;  // in beacons
        std::uint32_t place;     // in places
        std::uint16_t beaconBytes;
        WORD stationIds[2];
        BYTE bitRate;
    };
    struct Place {
        std::string region;
        std::string country;
    };
    std::uint32_t PlaceOf(const std::string& region, const std::string& country);

    std::vector<Kept> sites;
    std::string beacons;
    std::vector<Place> places;
    std::unordered_map<std::string, std::uint32_t> placeByKey;  // region NUL country
};

}  // namespace ctl
