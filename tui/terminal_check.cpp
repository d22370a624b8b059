/*
 * Decides from the standard streams, TERM and the terminfo database whether the sheet can be
 * drawn, and words the reason when it cannot. CheckTerminal stops at the first test that fails,
 * and TerminalProblemText reads TERM again for its message, so TERM should stay unchanged between
 * the two calls.
 */
#include "tui/terminal_check.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <unistd.h>

#include <cstdlib>

namespace {

std::string TermName() {
    // An unset TERM and an empty one look the same to the callers.
    const char* name = std::getenv("TERM");
    return name ? name : "";
}

}  // namespace

kvETerminalProblem CheckTerminal() {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return kvETerminalProblem::NotATerminal;
    const std::string name = TermName();
    if (name.empty()) return kvETerminalProblem::None;  // the frontend falls back to xterm
    int status = 0;
    // Passing a status pointer makes setupterm return on failure; with a null one it would print a
    // message and end the process.
    if (setupterm(name.c_str(), STDOUT_FILENO, &status) != OK) {
        // 1: a hard-copy terminal; 0: no such entry; -1: no terminfo at all.
        return status == 1 ? kvETerminalProblem::TooLimited : kvETerminalProblem::UnknownType;
    }
    const char* moveTo = tigetstr(const_cast<char*>("cup"));
    // tigetstr has two failure values: null for an absent capability, -1 for a name that is not a
    // string capability.
    const bool addressable = moveTo && moveTo != reinterpret_cast<char*>(-1);
    const bool generic = tigetflag(const_cast<char*>("gn")) > 0;
    // Frees the entry setupterm loaded. moveTo may point into it, so both results are worked out
    // before this.
    del_curterm(cur_term);
    return addressable && !generic ? kvETerminalProblem::None : kvETerminalProblem::TooLimited;
}

std::string TerminalProblemText(kvETerminalProblem problem) {
    const std::string name = TermName();
    switch (problem) {
        case kvETerminalProblem::None:
            return "";
        case kvETerminalProblem::NotATerminal:
            return "needs a terminal: standard input and output must both be one, not a pipe or a file";
        case kvETerminalProblem::UnknownType:
            return "needs a terminal: TERM=" + name +
                   " is a terminal type this system does not know; set TERM to your terminal's (xterm-256color, "
                   "tmux-256color, linux)";
        case kvETerminalProblem::TooLimited:
            return "needs a terminal: TERM=" + name +
                   " is too limited to draw the sheet (it cannot move the cursor); use xterm-256color, "
                   "tmux-256color or linux";
    }
    return "";
}
