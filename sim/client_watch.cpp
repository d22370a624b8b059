/*
 * Collects close events for one device node through a non-blocking inotify descriptor. Start must
 * succeed before ClientClosed is called, which empties the queue and folds whatever it found into
 * one answer.
 */
#include "sim/client_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

ClientWatch::~ClientWatch() {
    if (fd >= 0) ::close(fd);
}

bool ClientWatch::Start(const std::string& devicePath, std::string& error) {
    fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || ::inotify_add_watch(fd, devicePath.c_str(), IN_CLOSE) < 0) {
        error = "cannot watch " + devicePath + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ClientWatch::ClientClosed() {
    bool closed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        // With nothing left to read, the non-blocking read fails, which is the normal way out.
        if (count <= 0) return closed;
        for (ssize_t at = 0; at < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Lost events may have held a close.
            if (event->mask & (IN_CLOSE | IN_Q_OVERFLOW)) closed = true;
            // Events vary in size: len counts the name bytes after the fixed part.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

}  // namespace sim
