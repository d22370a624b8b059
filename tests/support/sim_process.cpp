/*
 * Spawns the simulator with its stdout on a pipe, takes the first line from it as the terminal
 * path, and later ends and reaps the child. The constructor does both the start and the wait for
 * that line, and sets error when either fails. Running() holds from a successful spawn until
 * TryReap or Kill has reaped the child, and signals are sent only while it does.
 */
#include "tests/support/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/temp_prefix.h"

extern char** environ;

namespace {

// Owns a spawn attribute and file action set for the length of one spawn.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}  // namespace

SimProcess::SimProcess(std::vector<std::string> arguments, std::chrono::milliseconds startTimeout) {
    // Done before the pointers are taken, since the insert moves the strings.
    arguments.insert(arguments.begin(), OSTREL_SIM_PATH);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // Both ends close on exec, but the copy made by dup2 doesn't carry the flag, so the child
    // keeps the pipe only as its stdout.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    stdoutFd = pipeFds[0];

    // posix_spawn rather than fork: the test process may run threads. The
    // child starts with default stop signals and an empty mask, whatever the
    // test has blocked.
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, pipeFds[1], STDOUT_FILENO);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&setup.attributes, &signals);
    // The set was copied into the attributes while empty, so it can be filled again here for the
    // signals to reset.
    for (int stop : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&signals, stop);
    posix_spawnattr_setsigdefault(&setup.attributes, &signals);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // The error number is returned, not left in errno. The parent's write end is closed right
    // after, or read would never see the end of the output when the child ends.
    const int spawned = ::posix_spawn(&pid, OSTREL_SIM_PATH, &setup.actions, &setup.attributes, argv.data(), environ);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        pid = -1;
        error = std::string("cannot start " OSTREL_SIM_PATH ": ") + std::strerror(spawned);
        return;
    }
    ReadPathLine(startTimeout);
}

void SimProcess::ReadPathLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{stdoutFd, POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            error = "ostrel-sim printed no terminal path within " + std::to_string(timeout.count()) + " ms";
            Kill();
            return;
        }
        char bytes[256];
        const ssize_t count = ::read(stdoutFd, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            // Reaped first, because the message below needs the exit code.
            WaitForExit(std::chrono::seconds(10));
            error = "ostrel-sim ended (exit code " + std::to_string(exitCode) +
                    ") before it printed its terminal path; its message is in the output above";
            return;
        }
        line.append(bytes, static_cast<std::size_t>(count));
        // The line may come in pieces: "/dev/p" and then "ts/5\n" give "/dev/pts/5". The pipe
        // stays open afterwards, as the simulator stops when its reader vanishes.
        if (const std::size_t end = line.find('\n'); end != std::string::npos) {
            ptyPath = line.substr(0, end);
            return;
        }
    }
}

// True when there is nothing left to wait for, which includes a simulator that never started. An
// end by signal leaves exitCode at -1.
bool SimProcess::TryReap() {
    if (!Running()) return true;
    int status = 0;
    const pid_t result = ::waitpid(pid, &status, WNOHANG);
    if (result == 0) return false;
    reaped = true;
    if (result == pid && WIFEXITED(status)) exitCode = WEXITSTATUS(status);
    return true;
}

bool SimProcess::WaitForExit(std::chrono::milliseconds timeout) {
    return WaitUntil([this] { return TryReap(); }, timeout);
}

bool SimProcess::Stop(std::chrono::milliseconds timeout) {
    if (Running()) {
        ::kill(pid, SIGTERM);
        if (!WaitForExit(timeout)) {
            Kill();
            return false;
        }
    }
    // For a simulator that has already ended, this judges the exit code it left.
    return !killed && exitCode == 0;
}

void SimProcess::Kill() {
    // Set even when the process has already ended, so any Stop after a Kill answers false.
    killed = true;
    if (!Running()) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    reaped = true;
}

void SimProcess::AbandonOutput() {
    if (stdoutFd >= 0) ::close(stdoutFd);
    stdoutFd = -1;
}

SimProcess::~SimProcess() {
    // A simulator the test already stopped, killed or waited for is not judged again here.
    if (Running()) {
        if (!Stop()) ADD_FAILURE() << "ostrel-sim did not end cleanly on SIGTERM (exit code " << exitCode << ")";
    }
    if (stdoutFd >= 0) ::close(stdoutFd);
}
