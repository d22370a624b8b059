#pragma once
// SIGTERM, SIGINT and SIGHUP as a descriptor to poll (signalfd), so the main
// loop sleeps in poll and wakes for a stop request without a handler.
// SIGPIPE is ignored: a vanished reader shows as a write error instead.
#include <string>

class kvCStopSignals {
public:
    kvCStopSignals() = default;
    ~kvCStopSignals();
    kvCStopSignals(const kvCStopSignals&) = delete;
    kvCStopSignals& operator=(const kvCStopSignals&) = delete;

    bool Install(std::string& error);
    int Fd() const { return fd; }
    // TRUE when a stop signal has arrived (consumes it).
    bool Arrived() { return TakeSignal() != 0; }
    // The first stop signal that arrived (SIGINT, say), 0 for none; consumes
    // every one waiting.
    int TakeSignal();

private:
    int fd = -1;
};
