#include "platform/kernel/stop_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

kvCStopSignals::~kvCStopSignals() {
    if (fd >= 0) ::close(fd);
}

bool kvCStopSignals::Install(std::string& error) {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    // Blocked first, so a signal that comes before the descriptor exists
    // waits for it instead of ending the process with the link left behind.
    if (::sigprocmask(SIG_BLOCK, &stops, nullptr) != 0) {
        error = std::string("cannot block stop signals: ") + std::strerror(errno);
        return false;
    }
    fd = ::signalfd(-1, &stops, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot watch stop signals: ") + std::strerror(errno);
        return false;
    }
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

int kvCStopSignals::TakeSignal() {
    signalfd_siginfo info;
    int first = 0;
    while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        if (first == 0) first = static_cast<int>(info.ssi_signo);
    return first;
}
