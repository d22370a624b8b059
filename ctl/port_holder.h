#pragma once
// Who holds a serial port: the program's layer takes an exclusive flock on
// the device it opens, and /proc/locks names the process behind each flock.
#include <optional>
#include <string>

namespace ctl {

// The program's two frontends: either publishes its status while it holds
// the port.
inline constexpr const char* kProgramNames[] = {"ostrel", "ostrel-gui"};
bool IsProgram(const std::string& processName);

// The process id holding a flock on the device hostPath leads to, if any.
std::optional<int> PortHolder(const std::string& hostPath);
// The command name of a process ("ostrel"); empty when it is gone.
std::string ProcessName(int pid);
// "in use by ostrel (pid 1234)" (or ostrel-gui), "in use by another program
// (pid 99)" or,
// without a pid, "in use by another program".
std::string InUseReason(std::optional<int> pid);

}  // namespace ctl
