#pragma once
// Options of one command through getopt_long, from a table: each command
// names its options, and gets back what was given and its operands, or one
// line saying what is wrong (the caller exits 2 with it).
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ctl {

struct OptionRule {
    const char* name;  // without the leading "--"
    bool takesValue;
};

struct ParsedCommandLine {
    std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for a flag)
    std::vector<std::string> operands;
    bool help = false;
};

// argv[0] is the command's name. --help is always known.
bool ParseCommandLine(int argc, char** argv, std::span<const OptionRule> options, ParsedCommandLine& parsed,
                      std::string& error);

// The start every command makes: parses its options, prints help for
// --help, refuses operands unless it takes some. Returns kGoOn to go on,
// otherwise the exit status to end with.
inline constexpr int kGoOn = -1;
int StartCommand(int argc, char** argv, std::span<const OptionRule> options, const char* help, bool takesOperands,
                 ParsedCommandLine& parsed);

// "ostrel-ctl COMMAND: WHAT" and the hint to --help on standard error; 2.
int UsageError(const char* command, const std::string& what);
// A failure in one line on standard error; 1.
int Failure(const std::string& what);
// Standard output failed: a reader that went away (a closed pipe, as after
// `| head`) is a normal end, 0; anything else says so, 1.
int OutputFailed();

}  // namespace ctl
