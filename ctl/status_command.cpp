// ostrel-ctl status: the receiver's signal status, once or as it reports,
// read from the port or, while the program holds the port, from what the
// program publishes.
//
// From the port: the full status ("$PCSI,1") is asked for at the start, so
// that a locked reading can name its station, and withdrawn ("$PCSI,1,0")
// whenever the command ends, on SIGINT and SIGTERM too: those are blocked
// and every wait polls their signalfd (ctl/reply_wait.h), so the withdrawal
// goes out at once after the signal, and --timeout ends the wait on time.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/beacon_manager.h"
#include "ctl/command.h"
#include "ctl/command_line.h"
#include "ctl/option_problems.h"
#include "ctl/port_failure.h"
#include "platform/comm/port_holder.h"
#include "ctl/prefix_check.h"
#include "ctl/published_status.h"
#include "ctl/receiver_return.h"
#include "ctl/receiver_session.h"
#include "ctl/reply_wait.h"
#include "ctl/site_output.h"
#include "ctl/site_source.h"
#include "ctl/status_csv.h"
#include "platform/kernel/stop_signals.h"
#include "platform/kernel/wall_clock.h"
#include "sites/site_choice.h"

namespace ctl {

const char kStatusHelp[] = R"(NAME
    ostrel-ctl status - read the receiver's signal status

SYNOPSIS
    ostrel-ctl [--port PORT] [--output-port PORT] status [--json | --csv] [--follow]
                                                   [--count N] [--timeout S]

DESCRIPTION
    Prints one reading of the receiver's status report: whether it is locked
    (SNR 7 or more), signal strength, signal-to-noise ratio, frequency in
    kHz, MSK bit rate, the station id and the station's name from the
    catalogue when the receiver's full status names it, followed by where
    the name came from: (heard) when the receiver's full status gave it,
    (chosen site) for the site chosen in the program; then the time of the
    report and the port.

    The receiver reports only at the status interval its last tune asked for.
    The program leaves it at interval 0 when it exits; 'ostrel-ctl tune ...
    --interval 1' starts the reports again.

    While the program (ostrel) holds the port, the reading is the one it
    publishes in status.json each time it gets a status (on every page
    while its port is open); it counts when younger than 5 s. Each reading is
    printed once, however often the file is rewritten.

OPTIONS
    --json       one JSON object per reading, one line each, with the keys
                 time (ISO 8601), locked, strength, snr, frequency_khz,
                 bit_rate, station_id, station (null when unknown),
                 station_from ("receiver", "site" or null: where the name
                 came from), port and schema (1); a published reading adds
                 "source": "ostrel"
    --csv        a header line (time,station,station_id,frequency_khz,
                 bit_rate,locked,strength,snr,station_from: the JSON keys),
                 then one line per reading with the JSON's values, numbers
                 with a decimal point whatever the locale, null as an empty
                 field, quoted as RFC 4180 says; not with --json
    --follow     print each report as it comes, until interrupted; a
                 receiver that goes away (unplugged) is waited for, and
                 followed again once it is back
    --count N    stop after N readings (with or without --follow), 1 to
                 1000000
    --timeout S  give up when no report came for S seconds (default 5;
                 above 0, up to 86400); given, it also bounds the time a
                 followed receiver may stay away
    --help       print this help

EXIT STATUS
    0 the readings were printed (also when standard output closes early,
    as with | head), 1 no report came or the port failed (the reason on
    standard error), 2 bad usage, 4 the prefix does not exist and PORT is
    a COMn: name.

EXAMPLES
    ostrel-ctl status
    ostrel-ctl status --json --follow | jq -r '[.time, .snr] | @csv'
    ostrel-ctl status --follow --csv > signal.csv
)";

namespace {

constexpr double kDefaultTimeout = 5.0;

constexpr OptionRule kOptions[] = {{"json", false}, {"csv", false}, {"follow", false}, {"count", true}, {"timeout", true}};

enum class ReadingForm { Text, Json, Csv };

struct StatusOptions {
    ReadingForm form = ReadingForm::Text;
    long count = 1;  // readings to print; 0 for no end
    double timeout = kDefaultTimeout;
    bool timeoutGiven = false;  // time away from a replug counts only against this
    bool follow = false;
};

// Prints one reading; false when standard output is gone. A stop signal
// while the output has no room (a reader that does not read) drops the
// reading instead of waiting in write, and the next wait ends on the signal.
bool Print(const StatusReading& reading, ReadingForm form, int stopFd) {
    if (!AwaitRoomToWrite(fileno(stdout), stopFd)) return true;
    const std::string line = form == ReadingForm::Csv ? CsvRecord(reading) : FormatReading(reading, form == ReadingForm::Json);
    return std::fputs(line.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
}

// The station a locked reading hears: its identifier from the full status
// (asked again only when the frequency or bit rate changes), its site the one
// of that identifier heard at the reading's frequency and rate.
class StationNamer {
public:
    StationNamer(kvCBeaconReaderThread& reader, int stopFd) : reader(reader), stopFd(stopFd) {}

    void Name(StatusReading& reading) {
        if (!reading.locked) {
            asked = false;
            return;
        }
        if (!asked || reading.frequencyKHz != askedFrequency || reading.bitRate != askedRate) {
            kvSReceivedSentence reply;
            const bool got = AwaitQueuedReply(reader, kvEReceivedKind::kFullStatus,
                                              DeadlineAfter(WaitClock::now(), kFullStatusWait), stopFd,
                                              reply) == ReplyWaitOutcome::Got;
            asked = true;
            askedFrequency = reading.frequencyKHz;
            askedRate = reading.bitRate;
            stationId = got ? reply.fullStatus.stationId : 0;
        }
        if (stationId == 0) return;
        reading.stationId = stationId;
        // Loaded when first needed: a large catalogue takes a while, and the
        // wait for the first report runs on a deadline.
        if (!loaded) LoadCatalogue(catalogue);
        loaded = true;
        reading.stationFrom = "receiver";
        // Identifiers are reused: the site is the one heard where the receiver is locked.
        const kvCSiteList& sites = catalogue.FindSitesById(static_cast<DWORD>(stationId));
        if (const kvCBeaconSite* site = ChooseHeardSite(sites, reading.frequencyKHz, reading.bitRate))
            reading.station = Utf8(site->GetBeacon());
    }

private:
    // As long as the reader's own wait for a reply.
    static constexpr double kFullStatusWait = 2.0;

    kvCBeaconReaderThread& reader;
    int stopFd;
    kvCSiteCatalogue catalogue;
    bool loaded = false;
    bool asked = false;
    double askedFrequency = 0.0;
    long askedRate = 0;
    long stationId = 0;
};

int NotReporting(const std::string& port, double seconds, bool reported) {
    char text[512];
    if (reported) {
        // It was reporting: whatever stopped it, the program's exit did not.
        std::snprintf(text, sizeof text,
                      "the receiver stopped reporting (no status for %g s after its last): check its power and "
                      "cable, or whether a tune with --interval 0 stopped its reports",
                      seconds);
        return Failure(OnPort(port, text));
    }
    std::snprintf(text, sizeof text,
                  "the receiver is not reporting (no status for %g s); it reports at the status interval of "
                  "its last tune, and ostrel leaves it at 0 when it exits: 'ostrel-ctl tune ... --interval 1' "
                  "starts the reports",
                  seconds);
    return Failure(OnPort(port, text));
}

int ReadFromPort(ReceiverSession& session, const PortChoice& ports, const StatusOptions& options,
                 kvCStopSignals& stops, WaitClock::time_point started) {
    ReceiverReturn receiverReturn(ports);
    session.Session().RequestFullStatus();
    auto namer = std::make_unique<StationNamer>(session.Reader(), stops.Fd());
    int status = kDone;
    long printed = 0;
    // The first reading's time counts from the command's start.
    WaitClock::time_point from = started;
    while (options.count == 0 || printed < options.count) {
        const auto deadline = DeadlineAfter(from, options.timeout);
        kvSReceivedSentence reply;
        ReplyWaitOutcome outcome;
        // A report with fields missing is no reading: wait on for a whole one.
        while ((outcome = AwaitQueuedReply(session.Reader(), kvEReceivedKind::kSignalStatus, deadline, stops.Fd(),
                                           reply)) ==
                   ReplyWaitOutcome::Got &&
               !reply.complete) {
        }
        if (outcome == ReplyWaitOutcome::Stopped) {
            if (printed == 0) status = Failure("interrupted before the receiver reported");
            break;
        }
        if (outcome == ReplyWaitOutcome::PortGone && options.follow) {
            // Unplugged: followed again once it is back, from a new start.
            status = receiverReturn.TakeBack(session, options.timeoutGiven ? std::optional(options.timeout)
                                                                          : std::nullopt, stops.Fd());
            if (status != kGoOn) break;
            status = kDone;
            session.Session().RequestFullStatus();
            namer = std::make_unique<StationNamer>(session.Reader(), stops.Fd());
            from = WaitClock::now();
            continue;
        }
        if (outcome == ReplyWaitOutcome::PortGone) {
            // The reader closes a port whose line hung up (a receiver unplugged).
            status = Failure(OnPort(session.InputPort(), "the receiver went away (the line hung up)"));
            break;
        }
        if (outcome == ReplyWaitOutcome::TimedOut) {
            status = NotReporting(session.InputPort(), options.timeout, printed > 0);
            break;
        }
        const long strength = reply.signalStatus.signalStrength;
        const long signalToNoise = reply.signalStatus.signalToNoise;
        const double frequency = reply.signalStatus.frequency;
        const long rate = reply.signalStatus.mskRate;
        StatusReading reading;
        reading.time = WallClockTimestamp();
        reading.locked = IsLock(signalToNoise);
        reading.strength = strength;
        reading.signalToNoise = signalToNoise;
        reading.frequencyKHz = frequency;
        reading.bitRate = rate;
        reading.port = session.InputPort();
        namer->Name(reading);
        if (!Print(reading, options.form, stops.Fd())) {
            status = OutputFailed();  // a closed pipe ends as SIGTERM does
            break;
        }
        ++printed;
        from = WaitClock::now();
    }
    session.Reader().PrepareReceiver();  // withdraws the full status: "$PCSI,1,0"
    return status;
}

int NoPublishedStatus(const std::string& inUse, const std::optional<PublishedStatusFile>& file) {
    std::string why = inUse + ", and it publishes no status now";
    if (file) why += " (the last, " + file->path + ", is " + std::to_string(std::lround(file->ageSeconds)) + " s old)";
    if (const std::optional<std::string> blocked = PublishingBlocked()) return Failure(why + ": " + *blocked);
    return Failure(why + ": the receiver is not reporting");
}

// The program that held the port has ended: nothing publishes, and the port
// is free for a reading of our own.
int PublisherEnded(const std::string& port, const std::string& program, int pid) {
    return Failure(OnPort(port, program + " (pid " + std::to_string(pid) +
                                    ") has ended, so no status is published any more; the port is free now: run "
                                    "the command again to read the receiver"));
}

int ReadPublished(const ReceiverSession& session, const std::string& inUse, const StatusOptions& options,
                  kvCStopSignals& stops) {
    const std::optional<PublishedStatusFile> file = NewestPublishedStatus();
    if (!file || file->ageSeconds >= kFreshStatusSeconds) return NoPublishedStatus(inUse, file);
    const std::optional<DWORD> holder = session.Holder();
    const std::string program = holder ? kvGetProcessName(*holder) : "";
    StatusFileWatch watch;
    std::string error;
    if (options.count != 1 && !watch.Start(file->directory, error)) return Failure(error);
    StatusReading reading;
    if (!ReadPublishedStatus(file->path, reading, error)) return Failure(error);
    if (!Print(reading, options.form, stops.Fd())) return OutputFailed();
    // The file may be replaced more often than the program reads the
    // receiver, and a replacement may be seen after its reading was read:
    // a reading is printed once, by its time.
    std::string printedTime = reading.time;
    for (long printed = 1; options.count == 0 || printed < options.count;) {
        switch (watch.Wait(options.timeout, stops.Fd())) {
            case StatusFileWatch::Event::Updated:
                break;
            case StatusFileWatch::Event::Stopped:
                return kDone;
            case StatusFileWatch::Event::TimedOut: {
                if (holder && !program.empty() && kvGetProcessName(*holder).empty())
                    return PublisherEnded(session.InputPort(), program, *holder);
                // The program runs on without the port: its receiver was unplugged.
                if (options.follow && holder && ProgramLostPort(session.InputPort(), *holder)) {
                    const int away = AwaitPublishedReturn(watch, session.InputPort(), *holder,
                                                          options.timeoutGiven ? std::optional(options.timeout)
                                                                               : std::nullopt,
                                                          options.timeout, stops.Fd());
                    if (away != kGoOn) return away;
                    break;
                }
                return NoPublishedStatus(inUse, NewestPublishedStatus());
            }
            case StatusFileWatch::Event::Failed:
                return Failure("cannot watch " + file->directory);
        }
        if (!ReadPublishedStatus(file->path, reading, error)) return Failure(error);
        if (reading.time == printedTime) continue;
        if (!Print(reading, options.form, stops.Fd())) return OutputFailed();
        printedTime = reading.time;
        ++printed;
    }
    return kDone;
}

}  // namespace

int RunStatus(const GlobalOptions& global, int argc, char** argv) {
    const WaitClock::time_point started = WaitClock::now();
    ParsedCommandLine line;
    std::string error;
    if (const int status = StartCommand(argc, argv, kOptions, kStatusHelp, false, line); status != kGoOn) return status;
    StatusOptions options;
    bool follow = false;
    std::optional<long> count;
    for (const auto& [name, value] : line.options) {
        if (name == "json" || name == "csv") {
            const ReadingForm form = name == "json" ? ReadingForm::Json : ReadingForm::Csv;
            if (options.form != ReadingForm::Text && options.form != form)
                return UsageError("status", "--json and --csv are two forms of output: give one");
            options.form = form;
        }
        if (name == "follow") follow = options.follow = true;
        if (name == "count") {
            long n = 0;
            if (!ParseCount(value, n)) return UsageError("status", CountProblem("--count", value));
            count = n;
        }
        if (name == "timeout" && !ParseSeconds(value, options.timeout))
            return UsageError("status", SecondsProblem("--timeout", value));
        if (name == "timeout") options.timeoutGiven = true;
    }
    options.count = count ? *count : (follow ? 0 : 1);

    // Before any thread starts, so every thread has the stop signals blocked.
    kvCStopSignals stops;
    if (!stops.Install(error)) return Failure(error);
    ReceiverSession session;
    const PortChoice ports = ChoosePorts(global);
    if (!CheckPortNames(ports, error)) return UsageError("status", error);
    if (const int status = RefuseMissingPrefix(ports); status != kGoOn) return status;
    if (options.form == ReadingForm::Csv && (std::fputs(CsvHeader().c_str(), stdout) < 0 || std::fflush(stdout) != 0))
        return OutputFailed();
    if (!session.Open(ports, error)) {
        if (session.PortInUse() && session.HolderMayBeProgram()) return ReadPublished(session, error, options, stops);
        return Failure(error);
    }
    return ReadFromPort(session, ports, options, stops, started);
}

}  // namespace ctl
