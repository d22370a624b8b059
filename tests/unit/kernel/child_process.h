#pragma once
// Other processes for tests: programs started by path, and forked children
// that run a piece of the test and report one byte when they are ready.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_prefix.h"

extern char** environ;

// Starts program with arguments, in the test's environment with
// extraEnvironment entries ("NAME=value") in place of those of the same name.
inline pid_t SpawnProgram(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& extraEnvironment = {}) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    auto replaced = [&](const char* entry) {
        for (const auto& extra : extraEnvironment) {
            auto equals = extra.find('=');
            if (std::string_view(entry).substr(0, equals + 1) == std::string_view(extra).substr(0, equals + 1))
                return true;
        }
        return false;
    };
    for (char** entry = environ; *entry; ++entry)
        if (!replaced(*entry)) envp.push_back(*entry);
    for (const auto& entry : extraEnvironment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// Exit code of pid, -signal when it was killed, -1000 when it did not end in time.
inline int WaitForExit(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    int status = 0;
    bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1000;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -WTERMSIG(status);
}

inline int RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {}) {
    pid_t pid = SpawnProgram(arguments, extraEnvironment);
    return pid < 0 ? -2000 : WaitForExit(pid);
}

// A forked child that runs body(report) and then sleeps until it is killed.
// body writes single bytes to report, which the parent reads with ReadReport.
// Fork before the parent opens the objects the child uses: a child shares
// whatever its parent holds.
class kvCForkedChild {
public:
    explicit kvCForkedChild(const std::function<void(int report)>& body) {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(pipeEnds[0]);
            body(pipeEnds[1]);
            for (;;) ::pause();
        }
        ::close(pipeEnds[1]);
        reportEnd = pipeEnds[0];
    }
    ~kvCForkedChild() {
        Kill();
        if (reportEnd >= 0) ::close(reportEnd);
    }
    kvCForkedChild(const kvCForkedChild&) = delete;
    kvCForkedChild& operator=(const kvCForkedChild&) = delete;

    // The next byte the child reported, or '\0' when none came in time.
    char ReadReport(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        pollfd ready{reportEnd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(timeout.count())) != 1) return '\0';
        char byte = '\0';
        return ::read(reportEnd, &byte, 1) == 1 ? byte : '\0';
    }

    // kill -9, and reap it.
    void Kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    pid_t Pid() const { return pid; }

private:
    pid_t pid = -1;
    int reportEnd = -1;
};

inline void Report(int report, char byte) {
    ssize_t ignored = ::write(report, &byte, 1);
    (void)ignored;
}
