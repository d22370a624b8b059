#pragma once
// Starts ostrel-sim (OSTREL_SIM_PATH) for a test and makes sure it is gone
// when the test ends:
//
//   TempPrefix prefix;
//   SimProcess sim({"--port", "COM1:", "--sites", sites, "--search-seconds", "2"});
//   ASSERT_TRUE(sim.Started()) << sim.Error();
//   ... open "COM1:" ...
//
// The simulator gets the test's environment, so it links its port into the
// test's OSTREL_PREFIX; its stderr is the test's, so its messages (and any
// sanitizer report) show in the test output. The destructor stops it with
// SIGTERM and reaps it (SIGKILL after a bounded wait), and fails the test
// when it did not end cleanly. Should the test process die instead, the
// simulator sees the reader of its stdout vanish and stops by itself.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class SimProcess {
public:
    // Starts the simulator and waits for the line with its terminal's path.
    explicit SimProcess(std::vector<std::string> arguments,
                        std::chrono::milliseconds startTimeout = std::chrono::seconds(20));
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // TRUE once the simulator printed its terminal's path; otherwise Error()
    // tells why (it is not running then).
    bool Started() const { return !ptyPath.empty(); }
    const std::string& Error() const { return error; }
    const std::string& PtyPath() const { return ptyPath; }
    pid_t Pid() const { return pid; }

    // SIGTERM, then waits; TRUE when it exited with code 0 within the time.
    bool Stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // SIGKILL and reap: an abrupt end that leaves its links behind.
    void Kill();
    // Waits for the simulator to end by itself; TRUE when it did in time.
    bool WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Closes the pipe its stdout goes to, as if the test had died.
    void AbandonOutput();
    bool Running() const { return pid > 0 && !reaped; }
    // Exit code once it has ended; -1 when a signal ended it.
    int ExitCode() const { return exitCode; }

private:
    bool TryReap();
    void ReadPathLine(std::chrono::milliseconds timeout);

    pid_t pid = -1;
    bool reaped = false;
    bool killed = false;
    int exitCode = -1;
    int stdoutFd = -1;
    std::string ptyPath;
    std::string error;
};
