// ostrel-ctl tune: tunes the receiver as the program's Tune does, and says
// whether the receiver acknowledged.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/beacon_manager.h"
#include "ctl/command.h"
#include "ctl/command_line.h"
#include "ctl/option_problems.h"
#include "ctl/port_failure.h"
#include "ctl/prefix_check.h"
#include "ctl/receiver_session.h"
#include "ctl/site_output.h"
#include "ctl/site_source.h"
#include "platform/kernel/text.h"

namespace ctl {

// The limits quoted here are only text: ParseKilohertz, ParseBitRate and ParseInterval do the
// checking, so a range changed there has to be changed here as well.
const char kTuneHelp[] = R"(NAME
    ostrel-ctl tune - tune the receiver

SYNOPSIS
    ostrel-ctl [--port PORT] [--output-port PORT] tune auto [--interval S]
    ostrel-ctl [--port PORT] [--output-port PORT] tune frequency KHZ RATE [--interval S]
    ostrel-ctl [--port PORT] [--output-port PORT] tune site NAME [--country C]
                                                   [--frequency KHZ] [--interval S]

DESCRIPTION
    Sends the receiver the tuning sentence the program sends ($GPMSK), waits
    for its acknowledgement as the program does (up to about 4 s; with
    --interval 0 at least 2 s) and prints what it tuned.

    auto                 the receiver searches for a station by itself
    frequency KHZ RATE   a frequency from 283.5 to 325.0 kHz and an MSK bit
                         rate (25, 50, 100 or 200 bps); the receiver takes
                         tenths of a kHz, and a finer KHZ is rounded (the
                         line printed says so)
    site NAME            the catalogue's site of that name (any letter case);
                         a name several sites share needs --country and,
                         within one country, --frequency

    The saved settings are not changed. PORT is COM1: to COM9: (the prefix's
    links) or a device path; without --port the saved port, else COM1:.

OPTIONS
    --interval S     the status interval the tune asks for, 0 to 100 s
                     (default 1; 0 stops the receiver's reports)
    --country C      the site's country, when NAME is not unique
    --frequency KHZ  the site's frequency, when NAME is not unique in C
    --help           print this help

EXIT STATUS
    0 the receiver acknowledged, 1 it did not or the port failed (the
    reason on standard error), 2 bad usage or no single site of that name,
    4 the prefix does not exist and PORT is a COMn: name.

EXAMPLES
    ostrel-ctl tune site Helgoland
    ostrel-ctl --port /dev/ttyUSB0 tune frequency 313.0 100 --interval 2
)";

namespace {

// Used when --interval is absent, and quoted as the default in the help text, so the two must
// agree.
constexpr unsigned kDefaultInterval = 1;

// ReadRequest treats every option except interval as belonging to 'tune site', so a new option
// added here is refused with the other modes until it is exempted there.
constexpr OptionRule kOptions[] = {{"interval", true}, {"country", true}, {"frequency", true}};

// What the checked command line asks for. For an automatic search the frequency and rate stay 0,
// and RunTune still copies them into the tune beside the automatic flag.
struct TuneRequest {
    enum class Mode { Automatic, Frequency, Site } mode = Mode::Automatic;
    double frequencyKHz = 0.0;
    long bitRate = 0;
    unsigned interval = kDefaultInterval;
    std::string what;  // "automatic search", "298.5 kHz at 100 bps", a site
};

// Narrows the catalogue to exactly one row by name, then country and frequency where given. It
// returns kDone with the request filled in; in every other case the user has been told why, and
// the request's mode and frequency are as they were.
int ChooseSite(const ParsedCommandLine& line, const std::string& name, TuneRequest& request) {
    SiteFilter filter;
    filter.exactName = MultiByteToWide(name);
    for (const auto& [option, value] : line.options) {
        if (option == "country") filter.country = MultiByteToWide(value);
        if (option == "frequency") {
            double kHz = 0.0;
            if (!ParseKilohertz(value, kHz))
                return UsageError("tune", KilohertzProblem("--frequency takes", value));
            filter.frequencyKHz = kHz;
        }
    }
    kvCSiteCatalogue catalogue;
    LoadCatalogue(catalogue);
    const std::vector<SiteRow> rows = QuerySites(catalogue, SitePositions(), filter);
    // Tried only when a frequency was given, since without one there is no narrower filter to
    // relax.
    if (rows.empty() && filter.frequencyKHz) {
        // The name is known, only not at that frequency: say which it has.
        SiteFilter byName = filter;
        // Only the frequency is dropped. The country stays in the filter, so the frequencies
        // listed are those of the sites the user could still mean.
        byName.frequencyKHz.reset();
        const std::vector<SiteRow> named = QuerySites(catalogue, SitePositions(), byName);
        if (!named.empty()) {
            // Joined with commas between entries only: two rows at 298.5 and 313.0 give "298.5,
            // 313.0".
            std::string frequencies;
            for (const SiteRow& row : named)
                frequencies += (frequencies.empty() ? "" : ", ") + Kilohertz(row.site->GetFrequency());
            return UsageError("tune", "'" + name + "' has no site at " + Kilohertz(*filter.frequencyKHz) +
                                          " kHz; its frequencies are " + frequencies + " kHz");
        }
    }
    if (rows.empty()) return UsageError("tune", "no site named '" + name + "' (ostrel-ctl sites --name lists them)");
    // The hint names what is still undecided: once --country was given only --frequency can
    // separate the rows. The candidates are printed as a table so the user can read off the values
    // to pass.
    if (rows.size() > 1) {
        std::fprintf(stderr, "ostrel-ctl tune: %zu sites are named '%s'; choose one with %s:\n", rows.size(),
                     name.c_str(), filter.country ? "--frequency" : "--country (and --frequency)");
        std::fputs(SiteTable(rows, false).c_str(), stderr);
        return kBadUsage;
    }
    // Exactly one row is left here, so front() is valid. The catalogue ends with this function, so
    // the request takes copies of the numbers and a finished text, not a reference to the site.
    const kvCBeaconSite& site = *rows.front().site;
    request.mode = TuneRequest::Mode::Site;
    request.frequencyKHz = site.GetFrequency();
    // Keeps the low byte of the rate, as SavedSettingsTune does with the saved one: 100 and 200
    // pass through unchanged.
    request.bitRate = site.GetMskRate() & 0xFF;
    request.what = SiteSummary(site);
    return kDone;
}

// Checks options first, then the mode word together with its number of operands. A known mode with
// the wrong count, such as 'tune auto 5', therefore falls through to the general usage message at
// the end.
int ReadRequest(const ParsedCommandLine& line, TuneRequest& request) {
    // The first operand is the mode, so the counts below include it: 'frequency 313.0 100' is
    // three words.
    const std::vector<std::string>& words = line.operands;
    for (const auto& [option, value] : line.options)
        if (option == "interval" && !ParseInterval(value, request.interval))
            return UsageError("tune", IntervalProblem("--interval", value));
    // True once --country or --frequency was given. Refusing them outside 'tune site' keeps 'tune
    // frequency 313.0 100 --frequency 300' from silently ignoring the second frequency.
    const bool siteOptions = std::any_of(line.options.begin(), line.options.end(),
                                         [](const auto& option) { return option.first != "interval"; });
    // front() on an empty vector is undefined, so no operands becomes an empty mode, which matches
    // none of the cases below.
    const std::string mode = words.empty() ? "" : words.front();
    if (mode != "site" && siteOptions) return UsageError("tune", "--country and --frequency go with 'tune site'");
    if (mode == "auto" && words.size() == 1) {
        request.mode = TuneRequest::Mode::Automatic;
        request.what = "automatic search";
        return kDone;
    }
    if (mode == "frequency" && words.size() == 3) {
        if (!ParseKilohertz(words[1], request.frequencyKHz))
            return UsageError("tune", KilohertzProblem("KHZ is", words[1]));
        if (!ParseBitRate(words[2], request.bitRate)) return UsageError("tune", BitRateProblem("RATE", words[2]));
        request.mode = TuneRequest::Mode::Frequency;
        // The tune sentence carries tenths of a kHz: say so when that rounds.
        char sent[32];
        // KHZ 313.04 becomes "313.0" and differs by 0.04, so the note is added; 313.0 reads back
        // as the same number and gets none. The request itself keeps 313.04, and only the printed
        // text is rounded here.
        std::snprintf(sent, sizeof sent, "%.1f", request.frequencyKHz);
        request.what = std::string(sent) + " kHz at " + std::to_string(request.bitRate) + " bps";
        if (std::fabs(std::strtod(sent, nullptr) - request.frequencyKHz) > 1e-9)
            request.what += " (" + words[1] + " kHz rounded to the 0.1 kHz steps the receiver takes)";
        return kDone;
    }
    // A name with spaces has to arrive as one quoted argument, since more than two words are
    // refused.
    if (mode == "site" && words.size() == 2) return ChooseSite(line, words[1], request);
    return UsageError("tune", "say 'tune auto', 'tune frequency KHZ RATE' or 'tune site NAME'");
}

}  // namespace

// Settles everything that can fail without the receiver first: the command line, the site, the
// port names, the prefix. The port is opened only after that, so a usage error never disturbs a
// receiver.
int RunTune(const GlobalOptions& global, int argc, char** argv) {
    ParsedCommandLine line;
    std::string error;
    // kGoOn means carry on; any other value is already the exit status. ReadRequest below signals
    // success with kDone instead, so the two tests are not interchangeable.
    if (const int status = StartCommand(argc, argv, kOptions, kTuneHelp, true, line); status != kGoOn) return status;
    TuneRequest request;
    if (const int status = ReadRequest(line, request); status != kDone) return status;

    // Must outlive the receiver reference taken from it below, so it is declared at function level
    // and lasts until the result is printed.
    ReceiverSession session;
    const PortChoice ports = ChoosePorts(global);
    // The order of these three checks decides the exit status: a bad port name is a usage error, a
    // missing prefix has its own status, and only then does a port that will not open count as a
    // failure.
    if (!CheckPortNames(ports, error)) return UsageError("tune", error);
    if (const int status = RefuseMissingPrefix(ports); status != kGoOn) return status;
    if (!session.Open(ports, error)) return Failure(error);
    kvCBeaconSession& receiver = session.Session();
    // As the program does once a port is open: pending input dropped, full
    // status withdrawn, then the tune.
    receiver.Prepare();
    // Kept in a variable because AwaitTune is given the very request that was sent.
    kvSTuneRequest tune;
    tune.automatic = request.mode == TuneRequest::Mode::Automatic;
    tune.frequency = request.frequencyKHz;
    tune.bitRate = request.bitRate;
    tune.statusInterval = request.interval;
    // A tune that could not be written and one the receiver never acknowledged are reported apart,
    // as the first points to the port and the second to the receiver or its settings.
    if (!receiver.SendTune(tune)) return Failure(OnPort(session.InputPort(), "the tune could not be sent"));
    if (!receiver.AwaitTune(tune))
        return Failure(OnPort(session.InputPort(), "the receiver did not acknowledge the tune to " + request.what));
    // An interval of 0 is worded as no reports, since "every 0 s" would suggest the opposite; 5
    // gives "status every 5 s".
    const std::string reports =
        request.interval == 0 ? "no status reports" : "status every " + std::to_string(request.interval) + " s";
    const std::string where = ports.SamePort() ? ports.input : ports.input + " (input) and " + ports.output + " (output)";
    std::printf("Tuned %s to %s, %s.\n", where.c_str(), request.what.c_str(), reports.c_str());
    // The line may still sit in the output buffer; flushing here lets a full disk or closed pipe
    // change the exit status instead of passing as success.
    return std::fflush(stdout) == 0 ? kDone : OutputFailed();
}

}  // namespace ctl
