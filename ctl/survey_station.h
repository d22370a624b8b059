#pragma once
// One station of a survey, measured through the beacon session: tuned to its
// frequency and rate (status every second), its acknowledgement awaited as
// the program awaits one, then up to the dwell for a status at that
// frequency and rate that is a lock (SNR 7 or more), the full status for the
// identifier it sends, and the listening: the strength and SNR of every
// status until the listen time is over, the one the dwell ended with first.
//
// Every wait is the reply wait of ctl/reply_wait.h, so a stop signal ends it
// within 50 ms; the signal is left on its descriptor for the caller.
#include <optional>
#include <vector>

#include "app/beacon_session.h"
#include "ctl/site_query.h"

namespace ctl {

struct SurveyTimes {
    double dwellSeconds;
    double listenSeconds;
};

struct StationSurvey {
    SiteRow candidate{};
    bool answered = false;  // the tune was acknowledged
    bool locked = false;
    std::optional<double> secondsToLock;  // from the tune sent
    std::optional<double> strength;       // medians while listening
    std::optional<double> signalToNoise;
    LONG heardId = 0;  // from the full status; 0: none came
    bool IdMatches() const;
    double seconds = 0.0;  // what the station took, all told
};

enum class SurveyStep {
    Measured,  // the survey holds what was found (answered or not)
    Stopped,   // a stop signal came first
    PortGone,  // the line hung up
    NotSent,   // the tune could not be written
};

SurveyStep SurveyStation(kvCBeaconSession& session, const SiteRow& candidate, const SurveyTimes& times, int stopFd,
                         StationSurvey& survey);

// The middle value (the mean of the two middle ones for an even count).
std::optional<double> Median(std::vector<double> values);

}  // namespace ctl
