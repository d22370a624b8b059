// ostrel: the configuration sheet in the terminal. It takes --help,
// --version or --open and nothing else.
#include <cstdio>

#include "platform/kernel/text.h"
#include "program/program_body.h"
#include "tui/terminal_check.h"
#include "tui/terminal_frontend.h"

namespace {

// Repeats the key bindings of the input handler in words, so a changed binding must be changed
// here as well.
constexpr const char* kUsage =
    "Usage: ostrel [--open] [--help] [--version]\n"
    "Configure a DGPS beacon receiver on a serial port and watch its signal.\n"
    "\n"
    "Keys: Tab/Shift-Tab move (the page's controls, OK, Cancel, the tabs), Space/Enter\n"
    "press or open a list, arrows change a list (Left/Right on the tabs change the page),\n"
    "F1 F2 F3 F4 (or Ctrl-PgUp/PgDn) switch pages, F10 OK (saves), Esc Cancel;\n"
    "on the History page 1, 2 and 3 show the last 10 minutes, hour or 24 hours.\n"
    "\n";

}  // namespace

int main(int argc, char** argv) {
    // A value here means the arguments settled the run, and it becomes the exit code before the
    // terminal is touched.
    if (auto done = program::HandleArguments(argc, argv, "ostrel", kUsage)) return *done;
    InitTextLocale();
    // Checked before the frontend exists, so the reason can be printed as plain text on standard
    // error.
    if (const kvETerminalProblem problem = CheckTerminal(); problem != kvETerminalProblem::None) {
        std::fprintf(stderr, "ostrel: %s\n", TerminalProblemText(problem).c_str());
        return 1;
    }
    kvCTerminalFrontend frontend;
    int exitCode = program::RunProgram(frontend, "ostrel", [&] { frontend.Stop(); });
    // Asked after the run because the frontend reports this itself; it overrides exitCode with 1.
    if (frontend.NoTerminal()) {
        std::fputs("ostrel: needs a terminal (standard input and output)\n", stderr);
        return 1;
    }
    return exitCode;
}
