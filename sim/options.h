#pragma once
// Command line of ostrel-sim.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/off_air.h"
#include "sites/site_positions.h"

namespace sim {

struct SimOptions {
    std::string portName;          // --port COMn:, linked into the prefix
    std::string linkPath;          // --link PATH
    std::string sitesFile;         // --sites FILE; empty: the bundled catalogue
    bool seedGiven = false;        // --seed N
    std::uint64_t seed = 0;
    double searchSeconds = 4.0;    // --search-seconds S
    bool channelField = false;     // --channel-field
    bool silent = false;           // --silent
    bool garbage = false;          // --garbage
    bool dropAcks = false;         // --drop-acks
    bool echo = false;             // --echo: every command comes back, none is obeyed
    double disconnectAfter = 0.0;  // --disconnect-after S; 0: never
    double silentAfter = 0.0;      // --silent-after S; 0: never
    bool wrongChecksums = false;   // --wrong-checksums
    double noiseAfter = 0.0;       // --noise-after S; 0: never
    double noiseSeconds = 10.0;    // --noise-seconds S
    double burstAfter = 0.0;       // --burst-after S; 0: never
    bool fillLine = false;         // --fill-line
    bool countStrength = false;    // --count-strength
    std::string statusLog;         // --status-log FILE
    int stationId = 0;             // --station ID; 0: the strongest
    int switchToId = 0;            // --switch-to ID; 0: never
    double switchAfter = 5.0;      // --switch-after S
    std::string commandPortName;   // --command-port COMn:, commands on a second terminal
    std::optional<sites::Position> position;  // --position LAT,LON: signals fall with distance
    std::vector<OffAir> offAir;    // --off ID[@KHZ], each time given
    std::string commandLog;        // --command-log FILE
    double fadeAfter = 0.0;        // --fade-after S; 0: never
    double fadeSeconds = 10.0;     // --fade-seconds S
    std::string replayFile;        // --replay FILE: a capture played back
    double replaySpeed = 1.0;      // --speed X
    bool replayLoop = false;       // --loop
    bool help = false;             // --help
    bool version = false;          // --version
};

// FALSE with a message naming the offending argument.
bool ParseOptions(int argc, const char* const* argv, SimOptions& options, std::string& error);

const char* UsageText();

}  // namespace sim
