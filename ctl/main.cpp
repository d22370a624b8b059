// ostrel-ctl: the beacon receiver from scripts. One command per job, plain
// lines or JSON out, and the exit status says whether it worked.
#include <getopt.h>
#include <langinfo.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "ctl/command.h"
#include "platform/kernel/text.h"

namespace {

// Written by hand, separately from kCommands and the option table in main, so a command or option
// added there has to be added here too.
const char kUsage[] = R"(NAME
    ostrel-ctl - the DGPS beacon receiver from scripts

SYNOPSIS
    ostrel-ctl [--port PORT] [--output-port PORT] COMMAND [OPTION]...
      ports [--json]
      sites [--region R] [--country C] [--name TEXT] [--near LAT,LON] [--limit N] [--json]
      catalogue [--json]
      tune auto | tune frequency KHZ RATE | tune site NAME [--country C] [--frequency KHZ] [--interval S]
      status [--json | --csv] [--follow] [--count N] [--timeout S]
      survey --near LAT,LON [--radius KM] | --country C | --all [--dwell S] [--listen S] [--json]
      capture [--seconds N] [--output FILE]
    ostrel-ctl --help | --version
    ostrel-ctl COMMAND --help

DESCRIPTION
    Drives the receiver with the program's own receiver, catalogue and
    settings code. The prefix is the program's ($OSTREL_PREFIX, or
    ${XDG_DATA_HOME:-$HOME/.local/share}/ostrel); ostrel-ctl never creates it.

OPTIONS
    --port PORT         the receiver's port: COM1: to COM9: (the prefix's
                        links) or a device path such as /dev/ttyUSB0; default
                        the saved port, else COM1:
    --output-port PORT  where commands go when the receiver has a separate
                        input port; default the saved output port, else PORT
    --help              print this help
    --version           print the version

EXIT STATUS
    0 done (also when standard output closes early, as with | head), 1 the
    receiver did not answer or the port failed (one line on standard error
    says why), 2 bad usage, or a site name that is not unique, 3 nothing
    matched (sites: the filters match no site; survey: no station is a
    candidate), 4 the prefix does not exist and the command needs it (ports,
    or a COMn: port).

    A survey stopped by SIGINT exits 130, by SIGTERM 143.
)";

// main looks the command up here by its exact name, so "stat" does not reach status, although
// getopt does accept shortened long options.
const ctl::Command kCommands[] = {
    {"ports", ctl::RunPorts, ctl::kPortsHelp},
    {"sites", ctl::RunSites, ctl::kSitesHelp},
    {"catalogue", ctl::RunCatalogue, ctl::kCatalogueHelp},
    {"tune", ctl::RunTune, ctl::kTuneHelp},
    {"status", ctl::RunStatus, ctl::kStatusHelp},
    {"survey", ctl::RunSurvey, ctl::kSurveyHelp},
    {"capture", ctl::RunCapture, ctl::kCaptureHelp},
};

// For errors found before a command is running, so it names no command and points to the general
// help. ctl::UsageError is the counterpart inside a command.
int BadUsage(const std::string& what) {
    std::fprintf(stderr, "ostrel-ctl: %s (try 'ostrel-ctl --help')\n", what.c_str());
    return ctl::kBadUsage;
}

// Names in the catalogue and in JSON are UTF-8, so a C locale (cron, say)
// gets UTF-8 conversions too.
void UseUtf8Text() {
    InitTextLocale();
    // nl_langinfo answers for the locale in effect, so this check has to follow InitTextLocale.
    // Only LC_CTYPE is replaced, so number formatting keeps its locale. Where C.UTF-8 does not
    // exist, setlocale changes nothing.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

int main(int argc, char** argv) {
    // Comes first so that whatever text is converted later already has its character set.
    UseUtf8Text();
    // A reader that goes away (| head) shows as a write error, which ends
    // the command normally, not as a death by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // The last field is the code getopt_long returns for the switch below. These letters are not
    // short options: the option string lists none, so "-p" is unknown.
    const option longOptions[] = {
        {"port", required_argument, nullptr, 'p'},
        {"output-port", required_argument, nullptr, 'o'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'v'},
        {nullptr, 0, nullptr, 0},
    };
    ctl::GlobalOptions global;
    // Keeps getopt from printing its own messages; BadUsage writes the single line instead.
    opterr = 0;
    // "+": the options end at the command; the command parses its own.
    for (int code; (code = getopt_long(argc, argv, "+:", longOptions, nullptr)) != -1;) {
        switch (code) {
            case 'p':
                // Given twice, the later value replaces the earlier one.
                global.port = optarg;
                break;
            case 'o':
                global.outputPort = optarg;
                break;
            case 'h':
                // Acts as soon as it is met: "--help --bogus" prints the help, while "--bogus
                // --help" ends as bad usage.
                std::fputs(kUsage, stdout);
                return ctl::kDone;
            case 'v':
                std::printf("ostrel-ctl %s\n", OSTREL_VERSION);
                return ctl::kDone;
            case ':':
                // getopt has already stepped past the option: for "ostrel-ctl --port" optind is 2,
                // and argv[1] is the word to name.
                return BadUsage(std::string("option '") + argv[optind - 1] + "' needs a value");
            default:
                return BadUsage(std::string("unknown option '") + argv[optind - 1] + "'");
        }
    }
    if (optind >= argc) return BadUsage("no command given");
    const std::string name = argv[optind];
    // The command receives the rest of the line with its own name as argv[0], which
    // ParseCommandLine and UsageError rely on. For "ostrel-ctl --port COM2: status --json" optind
    // is 3, so status gets 2 arguments, "status" and "--json".
    for (const ctl::Command& command : kCommands)
        if (name == command.name) return command.run(global, argc - optind, argv + optind);
    return BadUsage("unknown command '" + name + "'");
}
