#pragma once
// Whether this process can draw the sheet, checked before anything starts, so
// the user learns which of the usual reasons stands in the way.
#include <string>

enum class kvETerminalProblem {
    None,
    NotATerminal,  // standard input or output is a pipe, a file, /dev/null
    UnknownType,   // TERM names no terminal type in the terminfo database
    TooLimited,    // TERM=dumb and the like: no cursor addressing
};

kvETerminalProblem CheckTerminal();
// The one-line message for a problem (no program name, no newline).
std::string TerminalProblemText(kvETerminalProblem problem);
