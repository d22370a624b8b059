#pragma once
// Where the catalogue's sites are, from DGPSSitePositions.tsv (written by
// data/make_site_positions.py), and how far they are from a place: one copy
// for ostrel-ctl's distances and the simulator's signals.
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

namespace sites {

inline constexpr double kMaxLatitude = 90.0;
inline constexpr double kMaxLongitude = 180.0;

struct Position {
    double latitude;   // degrees north, -90 to 90
    double longitude;  // degrees east, -180 to 180
};

// text without the spaces at either end.
std::string_view TrimmedSpaces(std::string_view text);
// A plain decimal number in the C form ("-18.5", "+9"), finite, the whole text.
bool ParseDecimal(std::string_view text, double& value);
// "53.55,9.99" or "53.55, 9.99": latitude, longitude in decimal degrees.
bool ParsePosition(std::string_view text, Position& position);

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

}  // namespace sites
