#pragma once
// What every command of ostrel-ctl shares: the options given before the
// command, the exit statuses, and the table entry main dispatches through.
#include <optional>
#include <string>

namespace ctl {

enum ExitStatus : int {
    kDone = 0,
    kFailed = 1,    // the receiver did not answer, or the port failed
    kBadUsage = 2,
    kNothingMatched = 3,  // a filter that matches no site
    kNoPrefix = 4,  // a command that needs the prefix, and there is none
};

struct GlobalOptions {
    std::optional<std::string> port;
    std::optional<std::string> outputPort;
};

struct Command {
    const char* name;
    // argv[0] is the command's name; options and operands follow.
    int (*run)(const GlobalOptions& global, int argc, char** argv);
    const char* help;  // man-style, for COMMAND --help
};

int RunPorts(const GlobalOptions& global, int argc, char** argv);
int RunSites(const GlobalOptions& global, int argc, char** argv);
int RunCatalogue(const GlobalOptions& global, int argc, char** argv);
int RunTune(const GlobalOptions& global, int argc, char** argv);
int RunStatus(const GlobalOptions& global, int argc, char** argv);
int RunSurvey(const GlobalOptions& global, int argc, char** argv);
int RunCapture(const GlobalOptions& global, int argc, char** argv);

extern const char kPortsHelp[];
extern const char kSitesHelp[];
extern const char kCatalogueHelp[];
extern const char kTuneHelp[];
extern const char kStatusHelp[];
extern const char kSurveyHelp[];
extern const char kCaptureHelp[];

}  // namespace ctl
