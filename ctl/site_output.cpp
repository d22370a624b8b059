/*
 * Formats beacon sites for printing, as table lines, JSON objects or a one-line summary. For the
 * table and JSON, a site is first copied into a ShownSite by Shown, then formatted by SiteCells or
 * SiteJson. Table and summary texts also pass through ShownText, while JSON takes the UTF-8 as it
 * is. SiteJsonArray keeps state between calls: Add for each site, then End once.
 */
#include "ctl/site_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ctl/aligned_columns.h"
#include "ctl/shown_text.h"
#include "platform/kernel/text.h"

namespace ctl {

std::string Kilohertz(double kHz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", kHz);
    return text;
}

namespace {

std::string StationIds(const WORD (&stationIds)[2]) {
    std::string ids;
    for (WORD id : stationIds) {
        // A zero id counts as none: {491, 0} gives "491" and {0, 0} an empty string, which
        // SiteSummary tests for.
        if (id == 0) continue;
        if (!ids.empty()) ids += ' ';
        ids += std::to_string(id);
    }
    return ids;
}

// Order and number of cells must match the header in WriteSiteTable, or values land under the
// wrong titles.
TableCells SiteCells(const ShownSite& site, bool withDistance) {
    TableCells cells = {ShownText(site.region), ShownText(site.country), ShownText(site.beacon),
                                      Kilohertz(site.frequencyKHz), std::to_string(site.bitRate),
                                      StationIds(site.stationIds)};
    if (withDistance) {
        // An unknown distance still fills its cell, so the row has as many cells as the header.
        char km[32] = "-";
        if (site.distanceKm) std::snprintf(km, sizeof km, "%.0f", *site.distanceKm);
        cells.push_back(km);
    }
    return cells;
}

}  // namespace

std::string Utf8(const wchar_t* text) { return text ? WideToUtf8(text) : std::string(); }

ShownSite Shown(const kvCBeaconSite& site, std::optional<double> distanceKm) {
    return {Utf8(site.GetRegion()), Utf8(site.GetCountry()), Utf8(site.GetBeacon()), site.GetFrequency(),
            site.GetMskRate(), {site.GetStationId(), site.GetSecondStationId()}, distanceKm};
}

nlohmann::ordered_json SiteJson(const ShownSite& site) {
    // Made an array up front: a default JSON value is null, so a site without ids would give null
    // instead of [].
    nlohmann::ordered_json ids = nlohmann::ordered_json::array();
    for (WORD id : site.stationIds)
        if (id != 0) ids.push_back(id);
    nlohmann::ordered_json object;
    object["region"] = site.region;
    object["country"] = site.country;
    object["beacon"] = site.beacon;
    // Rounded but still a number: 298.54 becomes 2985.4, then 2985, then 298.5.
    object["frequency_khz"] = std::round(site.frequencyKHz * 10.0) / 10.0;
    object["bit_rate"] = site.bitRate;
    object["station_ids"] = ids;
    object["distance_km"] =
        site.distanceKm ? nlohmann::ordered_json(std::round(*site.distanceKm * 10.0) / 10.0) : nullptr;
    return object;
}

void SiteJsonArray::Add(const ShownSite& site) {
    std::fputc(started ? ',' : '[', out);
    started = true;
    // Invalid UTF-8 is replaced by U+FFFD; the default handler would throw with the array half
    // written.
    const std::string object = SiteJson(site).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fwrite(object.data(), 1, object.size(), out);
}

void SiteJsonArray::End() {
    // Without any Add the opening bracket is still due, so an empty list prints as [].
    if (!started) std::fputc('[', out);
    std::fputs("]\n", out);
}

// Two passes over the sites, the first for the column widths, so no line is
// kept.
void WriteSiteTable(std::size_t count, const std::function<ShownSite(std::size_t)>& site, bool withDistance,
                    const std::function<void(const std::string&)>& line) {
    std::vector<std::string> header = {"REGION", "COUNTRY", "BEACON", "KHZ", "BPS", "STATION IDS"};
    if (withDistance) header.push_back("KM");
    std::vector<std::size_t> widths;
    WidenColumns(widths, header);
    // site(i) is called again in the second pass and must give the same texts, or they may not fit
    // these widths.
    for (std::size_t i = 0; i < count; ++i) WidenColumns(widths, SiteCells(site(i), withDistance));
    line(AlignedLine(widths, header));
    for (std::size_t i = 0; i < count; ++i) line(AlignedLine(widths, SiteCells(site(i), withDistance)));
}

std::string SiteTable(const std::vector<SiteRow>& rows, bool withDistance) {
    std::string table;
    WriteSiteTable(
        rows.size(), [&rows](std::size_t i) { return Shown(*rows[i].site, rows[i].distanceKm); }, withDistance,
        [&table](const std::string& line) { table += line; });
    return table;
}

std::string SiteSummary(const kvCBeaconSite& site) {
    const std::string ids = StationIds({site.GetStationId(), site.GetSecondStationId()});
    // Some sites have no identifier in the catalogue.
    return ShownText(Utf8(site.GetBeacon())) + " (" + ShownText(Utf8(site.GetCountry())) + ", " +
           Kilohertz(site.GetFrequency()) + " kHz, " + std::to_string(site.GetMskRate()) + " bps" +
           (ids.empty() ? "" : ", station " + ids) + ")";
}

}  // namespace ctl
