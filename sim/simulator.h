#pragma once
#include "sim/options.h"

namespace sim {

// Runs the simulated receiver until a stop signal or the planned hang-up.
// Returns the process exit code: 0 after a clean stop, 1 when it could not
// start (the reason went to stderr).
int RunSimulator(const SimOptions& options);

}  // namespace sim
