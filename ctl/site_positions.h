#pragma once
// Where the catalogue's sites are, from DGPSSitePositions.tsv (written by
// data/make_site_positions.py), and how far they are from a place.
//
//   country                      beacon     frequency_hz  latitude  longitude
//   Federal Republic of Germany  Helgoland  298500        54.1833   7.8833
//
// A site is found by country, name and frequency together: station ids are
// not unique, and neither are names. Names go through the same 8-bit
// conversion as the site file's, so both sides compare alike.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "ctl/option_values.h"

namespace ctl {

class SitePositions {
public:
    // Lines that do not read as a position are skipped; the header too.
    void Load(std::string_view tsv);
    std::optional<Position> Find(const std::wstring& country, const std::wstring& beacon, double frequencyKHz) const;
    std::size_t Size() const { return positions.size(); }

private:
    using Key = std::tuple<std::wstring, std::wstring, long>;
    std::map<Key, Position> positions;
};

// Great-circle distance in km (haversine, mean earth radius).
double DistanceKm(const Position& from, const Position& to);

}  // namespace ctl
