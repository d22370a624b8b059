/*
 * Starts a program on the slave side of a pseudo-terminal and gathers what it draws from the
 * master side. WaitForOutput and Wait both append to one output string that is never trimmed, so
 * text seen once is found at once by a later wait. The pid is above zero only while there is a
 * child to reap; KillHard and Wait set it to -1, so no later signal goes to a reused id.
 */
#include "tests/support/program_in_pty.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_prefix.h"

ProgramInPty::ProgramInPty(const std::vector<std::string>& arguments) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    std::vector<char*> argv;
    // The pointers borrow the caller's strings, which outlive the exec; execv doesn't write
    // through them.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        ::setenv("TERM", "xterm", 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

ProgramInPty::~ProgramInPty() {
    if (pid > 0) KillHard();
    if (master >= 0) ::close(master);
}

bool ProgramInPty::WaitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (output.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) != 1) continue;
        char buffer[4096];
        ssize_t count = ::read(master, buffer, sizeof buffer);
        if (count <= 0) return output.find(text) != std::string::npos;  // it has ended
        output.append(buffer, static_cast<std::size_t>(count));
    }
    return true;
}

void ProgramInPty::Type(std::string_view keys) {
    ssize_t ignored = ::write(master, keys.data(), keys.size());
    (void)ignored;
}

void ProgramInPty::KillHard() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

int ProgramInPty::Wait(std::chrono::milliseconds timeout) {
    if (pid <= 0) return -1000;
    int status = 0;
    // Keeps reading, so a program that writes on its way out never blocks.
    bool ended = WaitUntil(
        [&] {
            pollfd ready{master, POLLIN, 0};
            char buffer[4096];
            // A zero time-out keeps this from blocking, so the waitpid below gets its turn even
            // when the program is silent.
            if (::poll(&ready, 1, 0) == 1) {
                ssize_t count = ::read(master, buffer, sizeof buffer);
                if (count > 0) output.append(buffer, static_cast<std::size_t>(count));
            }
            return ::waitpid(pid, &status, WNOHANG) == pid;
        },
        timeout);
    if (!ended) {
        KillHard();
        return -1000;
    }
    pid = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A program ended by SIGKILL gives -9, far from the -1000 of a time-out.
    return -WTERMSIG(status);
}
