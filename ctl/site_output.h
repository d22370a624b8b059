#pragma once
// Sites as `sites` prints them: aligned columns under a header, or a JSON
// array of {"region", "country", "beacon", "frequency_khz", "bit_rate",
// "station_ids", "distance_km"}.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ctl/site_query.h"

namespace ctl {

// What a printed line shows of a site, its texts in UTF-8.
struct ShownSite {
    std::string region;
    std::string country;
    std::string beacon;
    double frequencyKHz = 0.0;
    unsigned bitRate = 0;
    WORD stationIds[2] = {};
    std::optional<double> distanceKm;
};
ShownSite Shown(const kvCBeaconSite& site, std::optional<double> distanceKm);

nlohmann::ordered_json SiteJson(const ShownSite& site);
// The JSON array, one site at a time: what dumping the whole array gives,
// without building it first (a catalogue may have a million lines). Nothing
// is written before the first Add, so a caller that finds nothing can still
// say so instead.
class SiteJsonArray {
public:
    explicit SiteJsonArray(std::FILE* out) : out(out) {}
    void Add(const ShownSite& site);
    void End();

private:
    std::FILE* out;
    bool started = false;
};
// count sites, the i-th of them given by site(i), as table lines (each
// ending in a newline) handed to line; withDistance adds the distance column.
void WriteSiteTable(std::size_t count, const std::function<ShownSite(std::size_t)>& site, bool withDistance,
                    const std::function<void(const std::string&)>& line);
std::string SiteTable(const std::vector<SiteRow>& rows, bool withDistance);
// "Helgoland (Federal Republic of Germany, 298.5 kHz, 100 bps)"
std::string SiteSummary(const kvCBeaconSite& site);
std::string Utf8(const wchar_t* text);
std::string Kilohertz(double kHz);  // "298.5"

}  // namespace ctl
