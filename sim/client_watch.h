#pragma once
// Notices when a client closes the terminal.
//
// Clients open the port exclusively (TIOCEXCL). On a pseudo-terminal the
// kernel clears that flag only when both sides are closed, so without help
// it would outlive the client and every later open by an ordinary user
// would fail with EBUSY. inotify reports each close of the device node, and
// the simulator then clears the flag itself.
//
// Close events of two clients look the same and the kernel may merge them,
// so clients cannot be counted: any close clears the flag. While a client
// still holds the port that only matters to a second opener that is root
// (no one else gets past the flag), and the program's own exclusive open
// also takes a flock, which this does not touch.
#include <string>

namespace sim {

class ClientWatch {
public:
    ClientWatch() = default;
    ~ClientWatch();
    ClientWatch(const ClientWatch&) = delete;
    ClientWatch& operator=(const ClientWatch&) = delete;

    // Watches the device node; call before anyone knows its path.
    bool Start(const std::string& devicePath, std::string& error);
    int Fd() const { return fd; }
    // Reads the pending events; TRUE when a client closed the terminal.
    bool ClientClosed();

private:
    int fd = -1;
};

}  // namespace sim
