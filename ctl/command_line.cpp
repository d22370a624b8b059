#include "ctl/command_line.h"

#include <getopt.h>

#include <cstdio>

#include "ctl/command.h"

namespace ctl {

bool ParseCommandLine(int argc, char** argv, std::span<const OptionRule> options, ParsedCommandLine& parsed,
                      std::string& error) {
    std::vector<option> longOptions;
    for (const OptionRule& option : options)
        longOptions.push_back({option.name, option.takesValue ? required_argument : no_argument, nullptr, 0});
    longOptions.push_back({"help", no_argument, nullptr, 0});
    longOptions.push_back({nullptr, 0, nullptr, 0});

    optind = 0;  // a fresh scan; main has parsed the options before the command
    opterr = 0;
    for (;;) {
        int index = -1;
        const int code = getopt_long(argc, argv, ":", longOptions.data(), &index);
        if (code == -1) break;
        if (code == '?' || code == ':') {
            const std::string given = argv[optind - 1] ? argv[optind - 1] : "";
            error = code == ':' ? "option '" + given + "' needs a value" : "unknown option '" + given + "'";
            return false;
        }
        const std::string name = longOptions[static_cast<std::size_t>(index)].name;
        if (name == "help") {
            parsed.help = true;
        } else {
            parsed.options.emplace_back(name, optarg ? optarg : "");
        }
    }
    for (int i = optind; i < argc; ++i) parsed.operands.emplace_back(argv[i]);
    return true;
}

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
