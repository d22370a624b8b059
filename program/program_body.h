#pragma once
// What the frontends' programs (ostrel, ostrel-gui) share: the standard
// arguments, the prefix, the controller and the sheet, so both run the same
// program with the same settings and the same single-instance mutex.
#include <functional>
#include <optional>
#include <string>

class kvIWindowFrontend;

namespace program {

// Where settings live, for --help.
extern const char* const kPrefixHelp;

// A program takes --help or --version alone, or --open: --help prints usage
// (then what --open does and kPrefixHelp), --version the version, and both answer exit code 0;
// anything else is an error on one line, exit code 2. Nothing: go on and run
// (with --open, the Configure page opens the saved port at start, as Open
// Port does but without a message box).
std::optional<int> HandleArguments(int argc, char** argv, const char* name, const char* usage);

// Prepares the prefix, installs the frontend, runs the program (the sheet),
// removes the frontend again and calls endFrontend (a terminal gives the
// screen back there). Returns the exit code. Says on stderr, in one line,
// why when the prefix cannot be made (1) or the start was refused: another
// instance runs for the prefix (0), no single-instance mutex (1).
int RunProgram(kvIWindowFrontend& frontend, const char* name, const std::function<void()>& endFrontend = nullptr);

// The main window's title, once the program has made its main window; empty
// before.
std::wstring MainWindowTitle();
}  // namespace program
