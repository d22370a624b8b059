/*
 * Opens a raw pseudo-terminal pair and owns both descriptors until HangUp or the destructor closes
 * them. Open sets the line up before any client can know its path. A failure partway leaves the
 * descriptors in the members, where the destructor still finds them.
 */
#include "sim/pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

namespace {

// The reset to -1 lets HangUp be followed by the destructor without closing a number that may have
// been reused.
void CloseDescriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool SetDescriptorFlags(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

PseudoTerminal::~PseudoTerminal() {
    CloseDescriptor(master);
    CloseDescriptor(slave);
}

bool PseudoTerminal::Open(std::string& error) {
    termios settings{};
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B4800);
    ::cfsetospeed(&settings, B4800);
    settings.c_cflag |= CLOCAL | CREAD;
    if (::openpty(&master, &slave, nullptr, &settings, nullptr) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[256];
    if (::ttyname_r(slave, name, sizeof name) != 0) {
        error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    slavePath = name;
    // The slave stays blocking for clients; only our own descriptors change.
    if (!SetDescriptorFlags(master) || ::fcntl(slave, F_SETFD, FD_CLOEXEC) != 0) {
        error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void PseudoTerminal::ReleaseExclusive() {
    // Exclusive mode belongs to the terminal, not to the descriptor that set it, so our own slave
    // descriptor can clear it.
    if (slave >= 0) ::ioctl(slave, TIOCNXCL);
}

void PseudoTerminal::HangUp() {
    CloseDescriptor(master);
    CloseDescriptor(slave);
}

}  // namespace sim
