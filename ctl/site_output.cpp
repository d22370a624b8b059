#include "ctl/site_output.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "ctl/shown_text.h"
#include "platform/kernel/text.h"

namespace ctl {

std::string Kilohertz(double kHz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", kHz);
    return text;
}

namespace {

std::string StationIds(const kvCBeaconSite& site) {
    std::string ids;
    for (WORD id : {site.GetStationId(), site.GetSecondStationId()}) {
        if (id == 0) continue;
        if (!ids.empty()) ids += ' ';
        ids += std::to_string(id);
    }
    return ids;
}

// Columns shown on a terminal: wide characters count as they are drawn.
std::size_t ShownWidth(const std::string& text) {
    const std::wstring wide = Utf8ToWide(text);
    const int width = wcswidth(wide.c_str(), wide.size());
    return width < 0 ? wide.size() : static_cast<std::size_t>(width);
}

}  // namespace

std::string Utf8(const wchar_t* text) { return text ? WideToUtf8(text) : std::string(); }

nlohmann::ordered_json SiteJson(const SiteRow& row) {
    const kvCBeaconSite& site = *row.site;
    nlohmann::ordered_json ids = nlohmann::ordered_json::array();
    for (WORD id : {site.GetStationId(), site.GetSecondStationId()})
        if (id != 0) ids.push_back(id);
    nlohmann::ordered_json object;
    object["region"] = Utf8(site.GetRegion());
    object["country"] = Utf8(site.GetCountry());
    object["beacon"] = Utf8(site.GetBeacon());
    object["frequency_khz"] = std::round(site.GetFrequency() * 10.0) / 10.0;
    object["bit_rate"] = site.GetMskRate();
    object["station_ids"] = ids;
    object["distance_km"] =
        row.distanceKm ? nlohmann::ordered_json(std::round(*row.distanceKm * 10.0) / 10.0) : nullptr;
    return object;
}

void WriteSiteJsonArray(const std::vector<SiteRow>& rows, std::FILE* out) {
    std::fputc('[', out);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) std::fputc(',', out);
        const std::string object = SiteJson(rows[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::fwrite(object.data(), 1, object.size(), out);
    }
    std::fputs("]\n", out);
}

std::string SiteTable(const std::vector<SiteRow>& rows, bool withDistance) {
    std::vector<std::vector<std::string>> cells;
    cells.push_back({"REGION", "COUNTRY", "BEACON", "KHZ", "BPS", "STATION IDS"});
    if (withDistance) cells.front().push_back("KM");
    for (const SiteRow& row : rows) {
        const kvCBeaconSite& site = *row.site;
        cells.push_back({ShownText(Utf8(site.GetRegion())), ShownText(Utf8(site.GetCountry())),
                         ShownText(Utf8(site.GetBeacon())),
                         Kilohertz(site.GetFrequency()), std::to_string(site.GetMskRate()), StationIds(site)});
        if (withDistance) {
            char km[32] = "-";
            if (row.distanceKm) std::snprintf(km, sizeof km, "%.0f", *row.distanceKm);
            cells.back().push_back(km);
        }
    }
    std::vector<std::size_t> widths(cells.front().size(), 0);
    for (const auto& line : cells)
        for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], ShownWidth(line[i]));
    std::string table;
    for (const auto& line : cells) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            text += line[i];
            if (i + 1 < line.size()) text += std::string(widths[i] - ShownWidth(line[i]) + 2, ' ');
        }
        table += text + "\n";
    }
    return table;
}

std::string SiteSummary(const kvCBeaconSite& site) {
    const std::string ids = StationIds(site);
    // Some sites have no identifier in the catalogue.
    return ShownText(Utf8(site.GetBeacon())) + " (" + ShownText(Utf8(site.GetCountry())) + ", " +
           Kilohertz(site.GetFrequency()) + " kHz, " + std::to_string(site.GetMskRate()) + " bps" +
           (ids.empty() ? "" : ", station " + ids) + ")";
}

}  // namespace ctl
