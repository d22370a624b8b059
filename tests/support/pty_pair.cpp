/*
 * Opens a pseudo-terminal in raw mode, publishes its slave as a comN link under the prefix, and
 * moves bytes through the non-blocking master with poll and a deadline. Bytes read from the master
 * pass through FillReceived into received, and ReadMaster and ReadMasterUntil cut their answers
 * from its front, so what goes beyond one request is kept for the next. A descriptor of -1 means
 * that side is not open.
 */
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/storage/prefix.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string PortLinkPath(int number) { return PrefixRoot() + "/dosdevices/com" + std::to_string(number); }

// Waits for events on descriptor until deadline; false on time-out.
bool WaitFor(int descriptor, short events, Clock::time_point deadline) {
    for (;;) {
        // Rounded up, so 0.4 ms left still polls for 1 ms instead of spinning with 0. Just past
        // the deadline it gives 0, which allows one last look without waiting.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0) return false;
        pollfd watched{descriptor, events, 0};
        int ready = ::poll(&watched, 1, static_cast<int>(left));
        // A hang-up or error also counts as ready; the caller's next read or write then reports
        // it.
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

bool LinkPort(int number, const std::string& target) {
    std::error_code error;
    std::filesystem::create_directories(PrefixRoot() + "/dosdevices", error);
    const std::string link = PortLinkPath(number);
    // Needed because symlink refuses an existing name. This removes the link itself, not what it
    // leads to, and a missing one is no error.
    std::filesystem::remove(link, error);
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

PtyPair::PtyPair() {
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        master = slave = -1;
        return;
    }
    slavePath = name;
    // Not inherited by programs the test starts; the master never blocks the test.
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // Raw mode turns off echo, line buffering and CR/LF translation, so bytes cross the line
    // unchanged.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
}

PtyPair::~PtyPair() {
    for (const auto& link : links) {
        std::error_code error;
        // Only a link that still leads to this slave is removed: a later LinkPort may have given
        // the number to another target.
        if (std::filesystem::read_symlink(link, error) == slavePath) std::filesystem::remove(link, error);
    }
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
}

bool PtyPair::LinkAsPort(int number) {
    if (!Valid() || !LinkPort(number, slavePath)) return false;
    links.push_back(PortLinkPath(number));
    return true;
}

bool PtyPair::WriteMaster(std::string_view bytes, std::chrono::milliseconds timeout) {
    if (master < 0) return false;
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        ssize_t n = ::write(master, bytes.data(), bytes.size());
        if (n > 0) {
            // A write may take only part: of 10 bytes with 6 taken, the last 4 go round again.
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        if (!WaitFor(master, POLLOUT, deadline)) return false;
    }
    return true;
}

// One call adds at most one chunk. It reads before it waits, so bytes already there are taken even
// when the deadline has passed.
bool PtyPair::FillReceived(Clock::time_point deadline) {
    if (master < 0) return false;
    for (;;) {
        char chunk[4096];
        ssize_t n = ::read(master, chunk, sizeof chunk);
        if (n > 0) {
            received.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) return false;  // the slave side hung up
        if (!WaitFor(master, POLLIN, deadline)) return false;
    }
}

std::string PtyPair::ReadMaster(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (received.size() < count && FillReceived(deadline)) {
    }
    std::string out = received.substr(0, std::min(count, received.size()));
    received.erase(0, out.size());
    return out;
}

std::string PtyPair::ReadMasterUntil(std::string_view terminator, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::size_t found;
    while ((found = received.find(terminator)) == std::string::npos && FillReceived(deadline)) {
    }
    // With "AB\r\nCD" received and "\r\n" as terminator, found is 2 and length 4: "AB\r\n" is
    // handed out and "CD" stays. Without a terminator everything received goes out.
    std::size_t length = found == std::string::npos ? received.size() : found + terminator.size();
    std::string out = received.substr(0, length);
    received.erase(0, length);
    return out;
}

std::size_t PtyPair::SlavePending() const {
    int pending = 0;
    if (slave < 0 || ::ioctl(slave, FIONREAD, &pending) != 0) return 0;
    return static_cast<std::size_t>(pending);
}

void PtyPair::FillTowardsMaster() {
    // The non-blocking flag set next belongs to this open of the slave, so a port that opened the
    // path by itself keeps its own mode.
    if (slave < 0) return;
    ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
    const std::string block(4096, 'z');
    // The kernel moves bytes between its buffers in the background, so room
    // can appear just after a write was refused: stop only when none has
    // appeared for a while.
    constexpr auto kQuiet = std::chrono::milliseconds(200);
    for (;;) {
        while (::write(slave, block.data(), block.size()) > 0) {
        }
        if (!WaitFor(slave, POLLOUT, Clock::now() + kQuiet)) return;
    }
}

void PtyPair::CloseMaster() {
    if (master >= 0) ::close(master);
    // Keeps the destructor from closing the number again, and makes later writes and reads of the
    // master fail at once.
    master = -1;
}

int CurrentThreadId() { return static_cast<int>(::syscall(SYS_gettid)); }

bool ThreadIsSleeping(int threadId) {
    // /proc/self/task/<id>/stat: "<id> (<name>) <state> ...", state S when asleep.
    std::ifstream stat("/proc/self/task/" + std::to_string(threadId) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name may itself hold a parenthesis, so the last one counts: in "12 (a) b) S" the state
    // is two characters after it. A thread that is gone gives empty text and so false.
    std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}
