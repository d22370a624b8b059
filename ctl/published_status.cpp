#include "ctl/published_status.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/storage/run_directory.h"

namespace ctl {

namespace {

constexpr char kStatusFileName[] = "status.json";
constexpr std::size_t kMaxStatusBytes = 4096;

double SecondsSince(const timespec& when) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec - when.tv_sec) + static_cast<double>(now.tv_nsec - when.tv_nsec) / 1e9;
}

// True when the inotify records in buffer name status.json.
bool NamesStatusFile(const char* buffer, ssize_t length) {
    for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && std::strcmp(event->name, kStatusFileName) == 0) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return false;
}

}  // namespace

std::optional<PublishedStatusFile> NewestPublishedStatus() {
    std::optional<PublishedStatusFile> newest;
    for (const std::string& directory : RunDirectoryCandidates()) {
        const std::string path = directory + "/" + kStatusFileName;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const double age = std::max(0.0, SecondsSince(info.st_mtim));
        if (!newest || age < newest->ageSeconds) newest = PublishedStatusFile{directory, path, age};
    }
    return newest;
}

bool ReadPublishedStatus(const std::string& path, StatusReading& reading, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    std::string text;
    if (file) {
        text.resize(kMaxStatusBytes);
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(file.gcount()));
    }
    if (text.empty()) {
        error = path + " cannot be read";
        return false;
    }
    if (!FromJson(text, reading, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

StatusFileWatch::~StatusFileWatch() {
    if (fd >= 0) ::close(fd);
}

bool StatusFileWatch::Start(const std::string& directory, std::string& error) {
    fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The program renames a finished file into place; a writer that writes
    // in place shows as a close after writing.
    if (fd < 0 || ::inotify_add_watch(fd, directory.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        error = "cannot watch " + directory + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

StatusFileWatch::Event StatusFileWatch::Wait(double timeoutSeconds, int stopFd) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeoutSeconds));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Event::TimedOut;
        pollfd watched[] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = ::poll(watched, stopFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return Event::Failed;
        if (ready <= 0) continue;
        if (stopFd >= 0 && (watched[1].revents & POLLIN)) return Event::Stopped;
        alignas(inotify_event) char buffer[4096];
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        if (length > 0 && NamesStatusFile(buffer, length)) return Event::Updated;
    }
}

}  // namespace ctl
