/*
 * Ranks the surveyed stations and renders them as a table, as JSON lines with a closing summary,
 * or one at a time as progress lines. RankSurveys has to run before SurveyTable and
 * SurveyJsonLines: both take a station's rank from its place in the vector, and the summary takes
 * the best station from the front. A missing measurement is a dash in text and null in JSON.
 */
#include "ctl/survey_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "ctl/aligned_columns.h"
#include "ctl/shown_text.h"
#include "ctl/site_output.h"

namespace ctl {

namespace {

constexpr int kSchema = 1;

// The first sort key, lower being better: 0 locked with the station's own id or none heard, 1
// locked but heard as another station, 2 answered without a lock, 3 no answer. It outweighs SNR,
// so a lock at SNR 8 on the right station ranks above one at SNR 25 on another.
int Group(const StationSurvey& survey) {
    if (survey.locked) return survey.heardId == 0 || survey.IdMatches() ? 0 : 1;
    return survey.answered ? 2 : 3;
}

std::string Number(std::optional<double> value, const char* format) {
    if (!value) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, *value);
    return text;
}

// steps is the number of parts kept per unit: with 10.0, 12.34 becomes 123.4, is rounded to 123
// and gives 12.3.
nlohmann::ordered_json Rounded(std::optional<double> value, double steps) {
    if (!value) return nullptr;
    return std::round(*value * steps) / steps;
}

std::string HeardCell(const StationSurvey& survey) {
    if (survey.heardId == 0) return "-";
    return std::to_string(survey.heardId) + (survey.IdMatches() ? "" : " (another station)");
}

// Minutes are rounded up, so 90 s reads as 2 min and 150 s as 3. After the last station no time is
// left, which gives "done".
std::string TimeLeft(double seconds) {
    if (seconds < 1.0) return "done";
    char text[48];
    if (seconds < 90.0)
        std::snprintf(text, sizeof text, "about %.0f s left", seconds);
    else
        std::snprintf(text, sizeof text, "about %.0f min left", std::ceil(seconds / 60.0));
    return text;
}

}  // namespace

void RankSurveys(std::vector<StationSurvey>& surveys) {
    // The sort is stable, so stations equal in group and SNR keep the order in which they were
    // surveyed.
    std::stable_sort(surveys.begin(), surveys.end(), [](const StationSurvey& a, const StationSurvey& b) {
        if (Group(a) != Group(b)) return Group(a) < Group(b);
        // A missing SNR counts as far below any real one and goes to the end of its group. Two
        // missing ones compare equal, which keeps the ordering consistent for the sort.
        const double aSnr = a.signalToNoise.value_or(-1.0e9);
        const double bSnr = b.signalToNoise.value_or(-1.0e9);
        return aSnr > bSnr;
    });
}

const char* SurveyResultText(const StationSurvey& survey) {
    // answered is tested first, so a silent receiver is told apart from one that answered but
    // found no lock.
    if (!survey.answered) return "no answer";
    return survey.locked ? "locked" : "no lock";
}

std::string SurveyTable(const std::vector<StationSurvey>& ranked, bool withDistance) {
    TableCells header = {"#", "BEACON", "COUNTRY", "KHZ", "BPS"};
    if (withDistance) header.push_back("KM");
    for (const char* column : {"RESULT", "LOCK S", "STRENGTH", "SNR", "HEARD ID"}) header.push_back(column);
    std::vector<TableCells> rows;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const StationSurvey& survey = ranked[i];
        const kvCBeaconSite& site = *survey.candidate.site;
        TableCells cells = {std::to_string(i + 1), ShownText(Utf8(site.GetBeacon())),
                            ShownText(Utf8(site.GetCountry())), Kilohertz(site.GetFrequency()),
                            std::to_string(site.GetMskRate())};
        // This has to follow the same flag as the KM heading, in the same position, or the cells
        // after it would stand under the wrong headings.
        if (withDistance) cells.push_back(Number(survey.candidate.distanceKm, "%.0f"));
        cells.push_back(SurveyResultText(survey));
        cells.push_back(Number(survey.secondsToLock, "%.1f"));
        cells.push_back(Number(survey.strength, "%.0f"));
        cells.push_back(Number(survey.signalToNoise, "%.0f"));
        cells.push_back(HeardCell(survey));
        rows.push_back(std::move(cells));
    }
    std::vector<std::size_t> widths;
    // The widths must have seen the header and every row before the first line is laid out, hence
    // the separate passes over the rows.
    WidenColumns(widths, header);
    for (const TableCells& row : rows) WidenColumns(widths, row);
    std::string table = AlignedLine(widths, header);
    for (const TableCells& row : rows) table += AlignedLine(widths, row);
    return table;
}

std::string SurveyJsonLines(const std::vector<StationSurvey>& ranked, const SurveySummary& summary) {
    std::string lines;
    const auto add = [&lines](const nlohmann::ordered_json& object) {
        // The compact form escapes line ends in strings, so each object stays on one line; invalid
        // UTF-8 is replaced instead of throwing.
        lines += object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    };
    std::size_t answered = 0;
    std::size_t locked = 0;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const StationSurvey& survey = ranked[i];
        // A bool adds 0 or 1, so these count the stations that answered and those that locked.
        answered += survey.answered;
        locked += survey.locked;
        nlohmann::ordered_json object;
        object["type"] = "station";
        object["rank"] = i + 1;
        const nlohmann::ordered_json site = SiteJson(Shown(*survey.candidate.site, survey.candidate.distanceKm));
        // The site's keys are copied into the station's own object, not nested. The ordered type
        // keeps insertion order, so they stand between rank and answered.
        for (auto field = site.begin(); field != site.end(); ++field) object[field.key()] = field.value();
        object["answered"] = survey.answered;
        object["locked"] = survey.locked;
        object["seconds_to_lock"] = Rounded(survey.secondsToLock, 10.0);
        object["strength"] = Rounded(survey.strength, 10.0);
        object["snr"] = Rounded(survey.signalToNoise, 10.0);
        object["heard_id"] = survey.heardId != 0 ? nlohmann::ordered_json(survey.heardId) : nullptr;
        // With no id heard this is null, not false, so that hearing no id is not taken for hearing
        // another station.
        object["id_matches"] = survey.heardId != 0 ? nlohmann::ordered_json(survey.IdMatches()) : nullptr;
        object["schema"] = kSchema;
        add(object);
    }
    nlohmann::ordered_json object;
    object["type"] = "summary";
    object["candidates"] = summary.candidates;
    object["surveyed"] = ranked.size();
    object["answered"] = answered;
    object["locked"] = locked;
    // The ranking puts locked stations first, so if the front one is not locked, none is, and best
    // is null. The best may still be one heard as another station, when no other kind of lock was
    // found.
    const bool best = !ranked.empty() && ranked.front().locked;
    object["best"] = best ? nlohmann::ordered_json(Utf8(ranked.front().candidate.site->GetBeacon())) : nullptr;
    object["dwell_s"] = summary.dwellSeconds;
    object["listen_s"] = summary.listenSeconds;
    object["seconds"] = Rounded(summary.seconds, 10.0);
    object["stopped_by"] = summary.stoppedBy ? nlohmann::ordered_json(*summary.stoppedBy) : nullptr;
    object["restored"] = summary.restored;
    object["schema"] = kSchema;
    add(object);
    return lines;
}

std::string ProgressLine(const StationSurvey& survey, std::size_t done, std::size_t total, double secondsLeft) {
    const kvCBeaconSite& site = *survey.candidate.site;
    std::string line = "[" + std::to_string(done) + "/" + std::to_string(total) + "] " +
                       ShownText(Utf8(site.GetBeacon())) + " " + Kilohertz(site.GetFrequency()) + " kHz: ";
    if (!survey.answered) {
        line += "no answer";
    } else if (survey.locked) {
        line += "locked after " + Number(survey.secondsToLock, "%.1f") + " s, SNR " +
                Number(survey.signalToNoise, "%.0f");
        // Says something only when another station's id was heard; with no id or the right one the
        // line ends at the SNR.
        if (survey.heardId != 0 && !survey.IdMatches()) line += ", heard station " + std::to_string(survey.heardId);
    } else {
        line += "no lock, SNR " + Number(survey.signalToNoise, "%.0f");
    }
    return line + "; " + TimeLeft(secondsLeft) + "\n";
}

}  // namespace ctl
