#pragma once
// How one station comes in where the simulated receiver stands.

namespace sim {

struct HeardSignal {
    bool heard = true;     // false: off the air, or too far to lock
    bool fromSeed = true;  // true: its level is drawn from the seed
    int strength = 0;      // else this level
    int signalToNoise = 0;
};

}  // namespace sim
