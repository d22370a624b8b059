// ostrel-sim: a simulated beacon receiver on a pseudo-terminal.
#include <cstdio>

#include "sim/options.h"
#include "sim/simulator.h"

int main(int argc, char** argv) {
    sim::SimOptions options;
    std::string error;
    // Parsing finishes before help or version is looked at, so a bad option elsewhere on the line
    // wins over --help. Status 2 marks a bad command line; otherwise RunSimulator's result is the
    // status.
    if (!sim::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "ostrel-sim: %s (try 'ostrel-sim --help')\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(sim::UsageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("ostrel-sim %s\n", OSTREL_VERSION);
        return 0;
    }
    return sim::RunSimulator(options);
}
