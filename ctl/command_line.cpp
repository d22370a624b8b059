/*
 * Turns one command's arguments into options and operands through getopt_long, and holds the
 * shared endings for bad usage and for failure. StartCommand calls ParseCommandLine, which first
 * passes the arguments through NegativeNumbers and gives each text its original form back as it
 * stores it. A problem travels back as one line of text, which StartCommand hands to UsageError.
 * The scan uses getopt's process-wide variables, so two scans must not overlap.
 */
#include "ctl/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "ctl/command.h"

namespace ctl {

namespace {

// "-298.5" or "-18.0,-38.7": no option, a value (the commands have no short options).
bool LooksNegative(const char* argument) {
    return argument[0] == '-' && ((argument[1] >= '0' && argument[1] <= '9') || argument[1] == '.');
}

// Negative numbers are hidden from getopt behind stand-ins that start with
// no dash, and given back where they went: in order, as operands or values.
class NegativeNumbers {
public:
    // Two passes: the first fills standIns completely, the second takes pointers into its strings.
    // A pointer taken while the vector still grows could be left dangling when the strings move.
    NegativeNumbers(int argc, char** argv) {
        for (int i = 0; i < argc; ++i) {
            if (i > 0 && LooksNegative(argv[i])) {
                standIns.push_back(kMark + std::to_string(numbers.size()));
                numbers.emplace_back(argv[i]);
            }
        }
        std::size_t next = 0;
        for (int i = 0; i < argc; ++i)
            arguments.push_back(i > 0 && LooksNegative(argv[i]) ? standIns[next++].data() : argv[i]);
        arguments.push_back(nullptr);
    }
    char** Arguments() { return arguments.data(); }
    std::string Restored(const char* text) const {
        const std::string given = text;
        if (given.rfind(kMark, 0) != 0) return given;
        return numbers[std::stoul(given.substr(std::string(kMark).size()))];
    }

private:
    static constexpr const char* kMark = "\x1f" "negative ";
    std::vector<std::string> numbers;
    std::vector<std::string> standIns;
    std::vector<char*> arguments;
};

}  // namespace

bool ParseCommandLine(int argc, char** argv, std::span<const OptionRule> options, ParsedCommandLine& parsed,
                      std::string& error) {
    NegativeNumbers negatives(argc, argv);
    argv = negatives.Arguments();
    std::vector<option> longOptions;
    for (const OptionRule& option : options)
        longOptions.push_back({option.name, option.takesValue ? required_argument : no_argument, nullptr, 0});
    longOptions.push_back({"help", no_argument, nullptr, 0});
    longOptions.push_back({nullptr, 0, nullptr, 0});

    optind = 0;  // a fresh scan; main has parsed the options before the command
    opterr = 0;
    for (;;) {
        int index = -1;
        // The ":" makes a missing value come back as ':' instead of '?', which is how the two
        // messages below are told apart.
        const int code = getopt_long(argc, argv, ":", longOptions.data(), &index);
        if (code == -1) break;
        if (code == '?' || code == ':') {
            const std::string given = argv[optind - 1] ? argv[optind - 1] : "";
            error = code == ':' ? "option '" + given + "' needs a value" : "unknown option '" + given + "'";
            return false;
        }
        // The name is taken from the table, not from the argument, so an abbreviation getopt
        // accepts, such as --lim for --limit, is stored in full.
        const std::string name = longOptions[static_cast<std::size_t>(index)].name;
        if (name == "help") {
            parsed.help = true;
        } else {
            parsed.options.emplace_back(name, optarg ? negatives.Restored(optarg) : "");
        }
    }
    for (int i = optind; i < argc; ++i) parsed.operands.push_back(negatives.Restored(argv[i]));
    return true;
}

// A parsing error wins over help: "--help --bogus" is bad usage. Help in turn wins over stray
// operands.
int StartCommand(int argc, char** argv, std::span<const OptionRule> options, const char* help, bool takesOperands,
                 ParsedCommandLine& parsed) {
    std::string error;
    if (!ParseCommandLine(argc, argv, options, parsed, error)) return UsageError(argv[0], error);
    if (parsed.help) {
        std::fputs(help, stdout);
        return kDone;
    }
    if (!takesOperands && !parsed.operands.empty())
        return UsageError(argv[0], "unexpected '" + parsed.operands.front() + "'");
    return kGoOn;
}

int UsageError(const char* command, const std::string& what) {
    std::fprintf(stderr, "ostrel-ctl %s: %s (try 'ostrel-ctl %s --help')\n", command, what.c_str(), command);
    return kBadUsage;
}

int Failure(const std::string& what) {
    std::fprintf(stderr, "ostrel-ctl: %s\n", what.c_str());
    return kFailed;
}

}  // namespace ctl

namespace ctl {

// Reads errno, so it must be called before anything else can change it after the failed write.
int OutputFailed() {
    if (errno == EPIPE) return kDone;
    return Failure("cannot write to standard output");
}

}  // namespace ctl
