// ostrel-ctl survey: tunes each candidate station in turn and ranks them by
// what the receiver hears, then tunes the receiver back to the saved
// settings, on SIGINT and SIGTERM too. Those are blocked before any thread
// starts and every wait polls their signalfd (ctl/reply_wait.h), so a stop
// ends the station in progress at once; the stations done so far are
// printed and the exit status tells which signal it was.
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "ctl/command.h"
#include "ctl/command_line.h"
#include "ctl/port_failure.h"
#include "ctl/prefix_check.h"
#include "ctl/receiver_session.h"
#include "ctl/reply_wait.h"
#include "ctl/site_source.h"
#include "ctl/survey_candidates.h"
#include "ctl/survey_report.h"
#include "ctl/survey_restore.h"
#include "platform/kernel/stop_signals.h"

namespace ctl {

// The defaults and exit statuses are written out here by hand, so a change to the constants in
// ctl/survey_options.h or to the returns of RunSurvey has to be made in this text too.
const char kSurveyHelp[] = R"(NAME
    ostrel-ctl survey - tune each nearby station and rank them by what the
    receiver hears

SYNOPSIS
    ostrel-ctl [--port PORT] [--output-port PORT] survey
               --near LAT,LON [--radius KM] | --country C | --all
               [--dwell S] [--listen S] [--json]

DESCRIPTION
    Tunes the receiver to each candidate station's frequency and bit rate in
    turn, waits up to the dwell time for a lock (SNR 7 or more), asks the
    full status for the station id it hears, and listens. Prints a table
    ranked by SNR, locked stations first (those heard as another station,
    a stronger one on the same frequency, after the others): the result
    (locked, no lock or no answer), seconds to lock, the median strength and
    SNR while listening and the station id heard. A tune the receiver does
    not acknowledge is a "no answer" row; three in a row end the survey.

    At the end, and on Ctrl-C or SIGTERM, the receiver is tuned back to the
    saved settings as the program's Open Port tunes it (mode, station or
    frequency and rate, status every second), and the stations surveyed so
    far are printed. With standard error on a terminal, one progress line
    per station says how it went and about how long is left. While the
    program holds the port the survey does not start, as tune does not.

OPTIONS
    --near LAT,LON  the stations within --radius of LAT degrees north,
                    LON degrees east (negative for south and west),
                    nearest first
    --radius KM     for --near, above 0 (default 600)
    --country C     the stations of country C (or its earlier formal name)
    --all           every station of the catalogue
    --dwell S       the longest wait for a lock, seconds (default 20)
    --listen S      how long to listen once the wait is over (default 5)
    --json          one JSON object per station, one a line, with the keys
                    type ("station"), rank, region, country, beacon,
                    frequency_khz, bit_rate, station_ids, distance_km,
                    answered, locked, seconds_to_lock, strength, snr,
                    heard_id, id_matches and schema (1); then one summary
                    object with the keys type ("summary"), candidates,
                    surveyed, answered, locked, best, dwell_s, listen_s,
                    seconds, stopped_by, restored and schema (1)
    --help          print this help

EXIT STATUS
    0 the survey ran (also when nothing locked), 1 the port or the receiver
    failed (the reason on standard error), 2 bad usage, 3 no station is a
    candidate, 4 the prefix does not exist and PORT is a COMn: name.
    After SIGINT it exits 130, after SIGTERM 143 and after SIGHUP 129, the
    stations surveyed so far printed.

EXAMPLES
    ostrel-ctl survey --near 53.55,9.99 --radius 300
    ostrel-ctl survey --country Germany --dwell 30 --json | jq -r 'select(.type == "station") | .beacon'
)";

namespace {

// The flag tells whether the option takes a value. ReadSurveyOptions matches the same names as
// strings, so a new option needs an entry here and a branch there.
constexpr OptionRule kOptions[] = {{"near", true},  {"radius", true}, {"country", true}, {"all", false},
                                   {"dwell", true}, {"listen", true}, {"json", false}};
// Tunes in a row that the receiver does not acknowledge before the survey ends.
constexpr int kNoAnswersToEnd = 3;
// The program's own wait for an acknowledgement.
constexpr double kRestoreAcknowledgementSeconds = 4.0;
// The shell's convention for a command ended by a signal: SIGINT is 2 and gives 130, SIGTERM is 15
// and gives 143.
constexpr int kSignalExitBase = 128;

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal";
    }
}

// What Survey leaves behind, however it ended. Survey sets at most one of stopSignal and failure;
// with 0 and an empty string it went through the whole list.
struct SurveyRun {
    std::vector<StationSurvey> surveys;
    int stopSignal = 0;
    std::string failure;  // what ended it, when the receiver or port failed
};

// Surveys the candidates in the order given and adds each finished one to run at once, so an early
// return keeps all the results up to then. It neither prints the results nor tunes the receiver
// back; RunSurvey does both afterwards, for every way this can end.
void Survey(kvCBeaconSession& session, const std::vector<SiteRow>& candidates, const SurveyOptions& options,
            kvCStopSignals& stops, const std::string& port, SurveyRun& run) {
    const bool progress = ::isatty(STDERR_FILENO) == 1;
    const SurveyTimes times{options.dwellSeconds, options.listenSeconds};
    int noAnswers = 0;
    double spent = 0.0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        StationSurvey survey;
        const SurveyStep step = SurveyStation(session, candidates[i], times, stops.Fd(), survey);
        // The station in progress is dropped on a stop, as it is when the port fails: these
        // returns come before the push below, so run holds only stations whose turn was completed.
        if (step == SurveyStep::Stopped) {
            run.stopSignal = stops.TakeSignal();
            return;
        }
        if (step == SurveyStep::PortGone) {
            run.failure = OnPort(port, "the receiver went away (the line hung up)");
            return;
        }
        if (step == SurveyStep::NotSent) {
            run.failure = OnPort(port, "the tune could not be sent");
            return;
        }
        // A station that did not answer is recorded too. It becomes a "no answer" row, and its
        // time counts in the estimate below.
        run.surveys.push_back(survey);
        spent += survey.seconds;
        if (progress) {
            // The time left is the mean so far times the stations still to come: 3 of 10 done in
            // 60 s gives 20 s each, so 7 more take 140 s, which the progress line shows as about 3
            // min.
            const double each = spent / static_cast<double>(i + 1);
            const std::string line =
                ProgressLine(survey, i + 1, candidates.size(), each * static_cast<double>(candidates.size() - i - 1));
            std::fputs(line.c_str(), stderr);
        }
        // One answer starts the count again: silence at stations 1, 2 and 4 does not end the
        // survey, silence at 4, 5 and 6 does. The test also runs after the last station, so three
        // silent ones at the end of the list still count as a failure.
        noAnswers = survey.answered ? 0 : noAnswers + 1;
        if (noAnswers == kNoAnswersToEnd) {
            run.failure = OnPort(port, "the receiver did not acknowledge " + std::to_string(kNoAnswersToEnd) +
                                           " tunes in a row; the survey ends here");
            return;
        }
    }
}

// Back to the saved settings; false when the receiver did not acknowledge.
bool Restore(kvCBeaconSession& session, const SavedTune& saved, int stopFd) {
    session.Prepare();
    // A tune that could not be sent is not waited for. The result is also false when a stop signal
    // cuts the wait short, so false alone does not prove that the receiver was silent.
    if (!session.SendTune(saved.request)) return false;
    kvSReceivedSentence reply;
    return AwaitQueuedReply(session.readerThread, kvEReceivedKind::kAcknowledgement,
                            DeadlineAfter(WaitClock::now(), kRestoreAcknowledgementSeconds), stopFd,
                            reply) == ReplyWaitOutcome::Got;
}

}  // namespace

// Runs the command from arguments to exit status. Options, port names and candidates are all
// checked before the port is opened, so bad usage or an empty list leaves the receiver as it was.
// Once the survey has begun, every outcome takes the same way out: tune back, rank, print, and
// only then choose the exit status.
int RunSurvey(const GlobalOptions& global, int argc, char** argv) {
    const WaitClock::time_point started = WaitClock::now();
    ParsedCommandLine line;
    std::string error;
    if (const int status = StartCommand(argc, argv, kOptions, kSurveyHelp, false, line); status != kGoOn) return status;
    SurveyOptions options;
    // Success is kDone here, while StartCommand and RefuseMissingPrefix say kGoOn; each test has
    // to use its own function's value.
    if (const int status = ReadSurveyOptions(line, options); status != kDone) return status;
    const PortChoice ports = ChoosePorts(global);
    if (!CheckPortNames(ports, error)) return UsageError("survey", error);

    // The candidates and the surveys made from them point to sites in this catalogue, and the
    // report still follows those pointers, so it has to live until the printing is over.
    kvCSiteCatalogue catalogue;
    LoadCatalogue(catalogue);
    const std::vector<SiteRow> candidates = SurveyCandidates(catalogue, LoadSitePositions(), options);
    if (candidates.empty()) {
        std::fprintf(stderr, "ostrel-ctl survey: no station is a candidate (ostrel-ctl sites lists them)\n");
        return kNothingMatched;
    }
    // Before any thread starts, so every thread has the stop signals blocked.
    kvCStopSignals stops;
    if (!stops.Install(error)) return Failure(error);
    if (const int status = RefuseMissingPrefix(ports); status != kGoOn) return status;
    ReceiverSession session;
    if (!session.Open(ports, error)) return Failure(error);

    SurveyRun run;
    Survey(session.Session(), candidates, options, stops, session.InputPort(), run);
    const SavedTune saved = SavedSettingsTune();
    SurveySummary summary;
    summary.candidates = candidates.size();
    summary.dwellSeconds = options.dwellSeconds;
    summary.listenSeconds = options.listenSeconds;
    // This records what ended the survey, not the tune back: a signal that arrives only during
    // Restore changes the exit status below but leaves stoppedBy empty.
    if (run.stopSignal != 0) summary.stoppedBy = SignalName(run.stopSignal);
    if (!run.failure.empty()) summary.stoppedBy = "failure";
    // A receiver that went away cannot be tuned back.
    summary.restored = session.Session().IsOpen() && Restore(session.Session(), saved, stops.Fd());
    // A second signal during the tune back ends that wait; the first one counts.
    if (run.stopSignal == 0) run.stopSignal = stops.TakeSignal();
    // Counted from the start of the command, so it includes loading the catalogue, opening the
    // port and tuning back, and is more than the sum of the stations' times.
    summary.seconds = std::chrono::duration<double>(WaitClock::now() - started).count();

    // Both forms of output number the stations by their place in the vector, so the ranking has to
    // come first.
    RankSurveys(run.surveys);
    const std::string printed = options.json ? SurveyJsonLines(run.surveys, summary)
                                             : SurveyTable(run.surveys, options.near.has_value());
    // fputs may only fill the buffer. Without the flush a full disk or a closed pipe would show up
    // after the exit status was chosen.
    const bool written = std::fputs(printed.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    // The order decides which status wins when several things went wrong: a failed port or
    // receiver, then a failed tune back, then the signal, then a failed write. The results have
    // been printed by now in every case.
    if (!run.failure.empty()) return Failure(run.failure);
    // After a signal a failed tune back is not reported as an error, since a second signal may
    // have ended that wait; the exit status then tells the signal, and the JSON summary still says
    // restored false.
    if (!summary.restored && run.stopSignal == 0)
        return Failure(OnPort(session.InputPort(), "the receiver did not acknowledge the tune back to the saved " +
                                                       saved.what));
    if (run.stopSignal != 0) return kSignalExitBase + run.stopSignal;
    return written ? kDone : OutputFailed();
}

}  // namespace ctl
