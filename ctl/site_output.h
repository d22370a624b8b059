#pragma once
// Sites as `sites` prints them: aligned columns under a header, or a JSON
// array of {"region", "country", "beacon", "frequency_khz", "bit_rate",
// "station_ids", "distance_km"}.
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ctl/site_query.h"

namespace ctl {

nlohmann::ordered_json SiteJson(const SiteRow& row);
// The JSON array of rows, one site at a time: what dumping the whole array
// gives, without building it first (a catalogue may have a million lines).
void WriteSiteJsonArray(const std::vector<SiteRow>& rows, std::FILE* out);
// withDistance adds the distance column.
std::string SiteTable(const std::vector<SiteRow>& rows, bool withDistance);
// "Helgoland (Federal Republic of Germany, 298.5 kHz, 100 bps)"
std::string SiteSummary(const kvCBeaconSite& site);
std::string Utf8(const wchar_t* text);
std::string Kilohertz(double kHz);  // "298.5"

}  // namespace ctl
