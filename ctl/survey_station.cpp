#include "ctl/survey_station.h"

#include <algorithm>
#include <cmath>

#include "app/beacon_manager.h"  // IsLock
#include "ctl/reply_wait.h"

namespace ctl {

namespace {

// The program waits this long for an acknowledgement: its 2000 ms settle,
// then ten reads 200 ms apart.
constexpr double kAcknowledgementSeconds = 4.0;
// As long as the reader's own wait for a reply.
constexpr double kFullStatusSeconds = 2.0;
// A status belongs to this tune when it reports its frequency and rate.
constexpr double kSameFrequencyKHz = 0.05;

double SecondsSince(WaitClock::time_point start) {
    return std::chrono::duration<double>(WaitClock::now() - start).count();
}

bool AtTune(const kvSSignalStatus& status, const kvSTuneRequest& tune) {
    return std::fabs(status.frequency - tune.frequency) <= kSameFrequencyKHz && status.mskRate == tune.bitRate;
}

SurveyStep StepOf(ReplyWaitOutcome outcome) {
    return outcome == ReplyWaitOutcome::PortGone ? SurveyStep::PortGone : SurveyStep::Stopped;
}

// Statuses of this tune until deadline, each handed to take; take returns
// false to stop early. Measured also when the deadline passed.
template <typename Take>
SurveyStep FollowStatus(kvCBeaconReaderThread& reader, const kvSTuneRequest& tune, WaitClock::time_point deadline,
                        int stopFd, Take take) {
    for (;;) {
        kvSReceivedSentence reply;
        const ReplyWaitOutcome outcome =
            AwaitQueuedReply(reader, kvEReceivedKind::kSignalStatus, deadline, stopFd, reply);
        if (outcome == ReplyWaitOutcome::TimedOut) return SurveyStep::Measured;
        if (outcome != ReplyWaitOutcome::Got) return StepOf(outcome);
        // A report of the tune before, or one with fields missing, is no reading of this one.
        if (reply.complete && AtTune(reply.signalStatus, tune) && !take(reply.signalStatus))
            return SurveyStep::Measured;
    }
}

}  // namespace

bool StationSurvey::IdMatches() const {
    return heardId != 0 && candidate.site &&
           (heardId == candidate.site->GetStationId() || heardId == candidate.site->GetSecondStationId());
}

std::optional<double> Median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

SurveyStep SurveyStation(kvCBeaconSession& session, const SiteRow& candidate, const SurveyTimes& times, int stopFd,
                         StationSurvey& survey) {
    kvCBeaconReaderThread& reader = session.readerThread;
    survey = StationSurvey{};
    survey.candidate = candidate;
    kvSTuneRequest tune;
    tune.automatic = false;
    // The tuning sentence carries tenths of a kHz, and so do the reports.
    tune.frequency = std::round(candidate.site->GetFrequency() * 10.0) / 10.0;
    tune.bitRate = candidate.site->GetMskRate();
    tune.statusInterval = 1;
    const WaitClock::time_point started = WaitClock::now();
    const auto finish = [&](SurveyStep step) {
        survey.seconds = SecondsSince(started);
        return step;
    };
    // Reports and the full status of the station before go first.
    session.Prepare();
    if (!session.SendTune(tune)) return finish(SurveyStep::NotSent);
    const WaitClock::time_point sent = WaitClock::now();
    kvSReceivedSentence reply;
    const ReplyWaitOutcome acknowledged = AwaitQueuedReply(
        reader, kvEReceivedKind::kAcknowledgement, DeadlineAfter(sent, kAcknowledgementSeconds), stopFd, reply);
    if (acknowledged == ReplyWaitOutcome::TimedOut) return finish(SurveyStep::Measured);
    if (acknowledged != ReplyWaitOutcome::Got) return finish(StepOf(acknowledged));
    survey.answered = true;

    std::optional<kvSSignalStatus> last;
    SurveyStep step = FollowStatus(reader, tune, DeadlineAfter(sent, times.dwellSeconds), stopFd,
                                   [&](const kvSSignalStatus& status) {
                                       last = status;
                                       survey.locked = IsLock(status.signalToNoise);
                                       return !survey.locked;
                                   });
    if (step != SurveyStep::Measured) return finish(step);
    if (survey.locked) {
        survey.secondsToLock = SecondsSince(sent);
        if (session.RequestFullStatus()) {
            const ReplyWaitOutcome full =
                AwaitQueuedReply(reader, kvEReceivedKind::kFullStatus,
                                 DeadlineAfter(WaitClock::now(), kFullStatusSeconds), stopFd, reply);
            if (full == ReplyWaitOutcome::Got) survey.heardId = reply.fullStatus.stationId;
            if (full == ReplyWaitOutcome::Stopped || full == ReplyWaitOutcome::PortGone) return finish(StepOf(full));
        }
    }

    std::vector<double> strengths;
    std::vector<double> ratios;
    const auto note = [&](const kvSSignalStatus& status) {
        strengths.push_back(status.signalStrength);
        ratios.push_back(status.signalToNoise);
        return true;
    };
    if (last) note(*last);
    step = FollowStatus(reader, tune, DeadlineAfter(WaitClock::now(), times.listenSeconds), stopFd, note);
    if (step != SurveyStep::Measured) return finish(step);
    survey.strength = Median(strengths);
    survey.signalToNoise = Median(ratios);
    return finish(SurveyStep::Measured);
}

}  // namespace ctl
