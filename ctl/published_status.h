#pragma once
// status.json as the running program publishes it (status/status_json.h),
// looked for in every place it may be (RunDirectoryCandidates), and followed
// through inotify as the program replaces it. Only private run folders are
// read (run_directory.h); one that is there but not private is passed over,
// with one line on standard error saying why. The file is read non-blocking,
// as a regular file only, and up to 64 KiB.
#include <optional>
#include <string>

#include "ctl/status_reading.h"

namespace ctl {

// How recent a published status must be to count as the receiver's now.
inline constexpr double kFreshStatusSeconds = 5.0;

struct PublishedStatusFile {
    std::string directory;
    std::string path;
    double ageSeconds = 0.0;
};

// The most recently replaced status.json, if any is there.
std::optional<PublishedStatusFile> NewestPublishedStatus();
bool ReadPublishedStatus(const std::string& path, StatusReading& reading, std::string& error);
// Why the program cannot publish (a run folder's filesystem is full), if so.
std::optional<std::string> PublishingBlocked();

// Waits for replacements of one folder's status.json.
class StatusFileWatch {
public:
    enum class Event { Updated, TimedOut, Stopped, Failed };

    StatusFileWatch() = default;
    ~StatusFileWatch();
    StatusFileWatch(const StatusFileWatch&) = delete;
    StatusFileWatch& operator=(const StatusFileWatch&) = delete;

    bool Start(const std::string& directory, std::string& error);
    // Until status.json is replaced, timeoutSeconds pass, or stopFd (a
    // signalfd) becomes readable.
    Event Wait(double timeoutSeconds, int stopFd);

private:
    int fd = -1;
};

}  // namespace ctl
