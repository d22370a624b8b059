/*
 * Finds, reads and follows a status file kept in one of several run folders. Finding and reading
 * both look the file up relative to a folder descriptor from OpenTrustedFolder, so they work on
 * the very folder that was checked. StatusFileWatch stands apart from them: it takes a directory,
 * needs a successful Start before Wait, and reports that the file was replaced without reading it,
 * so fresh contents take another call of ReadPublishedStatus.
 */
#include "ctl/published_status.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/kernel/descriptor.h"
#include "platform/storage/bounded_file.h"
#include "platform/storage/run_directory.h"

namespace ctl {

namespace {

constexpr char kStatusFileName[] = "status.json";
constexpr std::size_t kMaxStatusBytes = 64 * 1024;

// A run folder this user may trust (run_directory.h), or -1. One that is
// there but not private is passed over, and said so once.
int OpenTrustedFolder(const std::string& directory) {
    // Keyed by the problem text and kept for the whole process, so repeated searches stay quiet
    // while a new problem is still told.
    static std::set<std::string> said;
    std::string problem;
    const int folder = OpenRunFolder(directory, problem);
    if (folder < 0 && !problem.empty() && said.insert(problem).second)
        std::fprintf(stderr, "ostrel-ctl: not reading status from %s: %s\n", directory.c_str(), problem.c_str());
    return folder;
}

double SecondsSince(const timespec& when) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The nanosecond part may be negative and then corrects the seconds: from 10.9 s to 12.1 s
    // gives 2 - 0.8 = 1.2.
    return static_cast<double>(now.tv_sec - when.tv_sec) + static_cast<double>(now.tv_nsec - when.tv_nsec) / 1e9;
}

// True when the inotify records in buffer name status.json.
bool NamesStatusFile(const char* buffer, ssize_t length) {
    for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && std::strcmp(event->name, kStatusFileName) == 0) return true;
        // Records vary in length: len counts the name with its padding, so the next record starts
        // after the header plus len.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return false;
}

}  // namespace

std::optional<PublishedStatusFile> NewestPublishedStatus() {
    std::optional<PublishedStatusFile> newest;
    for (const std::string& directory : RunDirectoryCandidates()) {
        kvCDescriptor folder(OpenTrustedFolder(directory));
        struct stat info {};
        // The lookup does not follow links, so a symlink under this name fails the regular file
        // test and the folder is skipped.
        if (folder.Get() < 0 || ::fstatat(folder.Get(), kStatusFileName, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        // A modification time ahead of the clock would give a negative age; it counts as 0.
        const double age = std::max(0.0, SecondsSince(info.st_mtim));
        // Strictly less, so of two files with equal age the earlier candidate stays.
        if (!newest || age < newest->ageSeconds)
            newest = PublishedStatusFile{directory, directory + "/" + kStatusFileName, age};
    }
    return newest;
}

std::optional<std::string> PublishingBlocked() {
    for (const std::string& directory : RunDirectoryCandidates()) {
        kvCDescriptor folder(OpenTrustedFolder(directory));
        struct statvfs space {};
        if (folder.Get() >= 0 && ::fstatvfs(folder.Get(), &space) == 0 && (space.f_bavail == 0 || space.f_favail == 0))
            return "it cannot write its status: the filesystem of " + directory + " is full";
    }
    return std::nullopt;
}

bool ReadPublishedStatus(const std::string& path, StatusReading& reading, std::string& error) {
    const std::filesystem::path file(path);
    kvCDescriptor folder(OpenTrustedFolder(file.parent_path().string()));
    std::string text;
    int failure = 0;
    const kvEBoundedRead outcome =
        folder.Get() < 0 ? kvEBoundedRead::Missing
                         : ReadBoundedFile(folder.Get(), file.filename().string(), kMaxStatusBytes, true, text, failure);
    // An empty file is refused along with failed reads. The general message stays for it and for a
    // folder that could not be opened; otherwise the outcome supplies the detail.
    if (outcome != kvEBoundedRead::Read || text.empty()) {
        error = path + " cannot be read";
        if (outcome != kvEBoundedRead::Read && folder.Get() >= 0)
            error = path + " " + BoundedReadProblem(outcome, failure, kMaxStatusBytes);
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
    // Fixed once, so wakeups for other files in the folder do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeoutSeconds));
    for (;;) {
        // Whole milliseconds, rounded down: with less than one left the wait counts as over.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Event::TimedOut;
        pollfd watched[] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = ::poll(watched, stopFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return Event::Failed;
        if (ready <= 0) continue;
        // The stop is tested first, so it wins when a status change is ready too.
        if (stopFd >= 0 && (watched[1].revents & POLLIN)) return Event::Stopped;
        alignas(inotify_event) char buffer[4096];
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        if (length > 0 && NamesStatusFile(buffer, length)) return Event::Updated;
    }
}

}  // namespace ctl
