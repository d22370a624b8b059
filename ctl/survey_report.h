#pragma once
// What a survey prints: the stations ranked, as a table or as JSON lines, a
// summary, and the progress line for a terminal.
//
// Ranking: locked stations first, those whose identifier is another
// station's (a stronger one on the same frequency) after the ones heard as
// themselves; then the stations that did not lock, then those that did not
// answer; within each, the higher median SNR first, then as surveyed.
//
// JSON, one object a line: each station {"type": "station", "rank",
// "region", "country", "beacon", "frequency_khz", "bit_rate", "station_ids",
// "distance_km", "answered", "locked", "seconds_to_lock", "strength", "snr",
// "heard_id", "id_matches", "schema": 1}, then {"type": "summary",
// "candidates", "surveyed", "answered", "locked", "best", "dwell_s",
// "listen_s", "seconds", "stopped_by", "restored", "schema": 1}.
#include <optional>
#include <string>
#include <vector>

#include "ctl/survey_station.h"

namespace ctl {

struct SurveySummary {
    std::size_t candidates = 0;
    double dwellSeconds = 0.0;
    double listenSeconds = 0.0;
    double seconds = 0.0;          // the whole survey
    std::optional<std::string> stoppedBy;  // "SIGINT", "SIGTERM", "no answer", "port"
    bool restored = false;         // tuned back to the saved settings
};

void RankSurveys(std::vector<StationSurvey>& surveys);
// "locked", "no lock" or "no answer".
const char* SurveyResultText(const StationSurvey& survey);
std::string SurveyTable(const std::vector<StationSurvey>& ranked, bool withDistance);
std::string SurveyJsonLines(const std::vector<StationSurvey>& ranked, const SurveySummary& summary);
// "[3/12] Helgoland 298.5 kHz: locked after 4.1 s, SNR 21; about 40 s left"
std::string ProgressLine(const StationSurvey& survey, std::size_t done, std::size_t total, double secondsLeft);

}  // namespace ctl
