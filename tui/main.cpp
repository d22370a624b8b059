// ostrel: the configuration sheet in the terminal. It takes --help and
// --version and nothing else.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/beacon_manager.h"
#include "app/start_refusal.h"
#include "pages/shell.h"
#include "data/bundled_catalogue.h"
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"
#include "platform/window/frontend.h"
#include "res/resource_ids.h"
#include "tui/terminal_check.h"
#include "tui/terminal_frontend.h"

namespace {

constexpr const char* kHelp =
    "Usage: ostrel [--help] [--version]\n"
    "Configure a DGPS beacon receiver on a serial port and watch its signal.\n"
    "\n"
    "Keys: Tab/Shift-Tab move, Space/Enter press or open a list, arrows change a list,\n"
    "F1 F2 F3 (or Ctrl-PgUp/PgDn) switch pages, F10 OK (saves), Esc Cancel.\n"
    "\n"
    "Settings, port links and the site catalogue live in the prefix:\n"
    "  $OSTREL_PREFIX, or ${XDG_DATA_HOME:-$HOME/.local/share}/ostrel\n"
    "  dosdevices/com1 ... com9   links to serial devices (\"COM1:\" ...)\n"
    "  Windows/DGPSSites.csv      the beacon site catalogue\n"
    "  registry.reg               the saved settings\n"
    "Set OSTREL_DEBUG_LOG=FILE to append debug output to FILE.\n";

constexpr int kUsageError = 2;

bool IsKnownOption(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "--version") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("ostrel %s\n", OSTREL_VERSION);
            return 0;
        }
        // The first word that is neither option, or the one too many.
        int wrong = 1;
        while (wrong < argc && IsKnownOption(argv[wrong])) ++wrong;
        if (wrong == argc) wrong = 2;
        std::fprintf(stderr, "ostrel: unexpected argument '%s' (ostrel takes only --help or --version)\n",
                     argv[wrong]);
        return kUsageError;
    }
    InitTextLocale();
    if (const kvETerminalProblem problem = CheckTerminal(); problem != kvETerminalProblem::None) {
        std::fprintf(stderr, "ostrel: %s\n", TerminalProblemText(problem).c_str());
        return 1;
    }
    std::string problem;
    if (!EnsurePrefix(BundledCatalogue(), &problem)) {
        std::fprintf(stderr, "ostrel: %s\n", problem.c_str());
        return 1;
    }
    BeaconManager();
    kvCTerminalFrontend frontend;
    kvSetWindowFrontend(&frontend);
    int exitCode = WinMain(OstrelModule(), nullptr, nullptr, 0);
    kvSetWindowFrontend(nullptr);
    frontend.Stop();
    std::string refusal;
    if (DescribeStartRefusal("ostrel", refusal, exitCode)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return exitCode;
    }
    if (frontend.NoTerminal()) {
        std::fputs("ostrel: needs a terminal (standard input and output)\n", stderr);
        return 1;
    }
    return exitCode;
}
