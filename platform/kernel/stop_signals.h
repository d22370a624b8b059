#pragma once
// SIGTERM, SIGINT and SIGHUP as a descriptor to poll (signalfd), so the main
// loop sleeps in poll and wakes for a stop request without a handler.
// SIGPIPE is ignored: a vanished reader shows as a write error instead.
#include <string>

namespace sim {

class StopSignals {
public:
    StopSignals() = default;
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool Install(std::string& error);
    int Fd() const { return fd; }
    // TRUE when a stop signal has arrived (consumes it).
    bool Arrived();

private:
    int fd = -1;
};

}  // namespace sim
