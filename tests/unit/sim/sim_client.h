#pragma once
// The client end of a simulator test: opens the port link as a raw serial
// line with plain POSIX calls, writes command lines and reads the lines the
// simulator sends, each with a deadline.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/nmea_checksum.h"

class SimClient {
public:
    enum class Read { Line, TimedOut, HungUp };
    using Clock = std::chrono::steady_clock;

    explicit SimClient(const std::string& path) {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return;
        termios settings{};
        if (::tcgetattr(fd, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(fd, TCSANOW, &settings);
        }
    }
    ~SimClient() { Close(); }
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    bool IsOpen() const { return fd >= 0; }
    // As the program's serial layer opens a port.
    bool SetExclusive() { return ::ioctl(fd, TIOCEXCL) == 0; }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // Writes the command with CR LF, as the program does.
    bool Send(const std::string& command) {
        const std::string line = command + "\r\n";
        return ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }

    // The next line up to LF, without CR LF.
    Read ReadLine(std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            if (const std::size_t end = buffer.find('\n'); end != std::string::npos) {
                line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return Read::Line;
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return Read::TimedOut;
            pollfd readable{fd, POLLIN, 0};
            const int ready = ::poll(&readable, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) return Read::TimedOut;
            if (ready < 0 || !(readable.revents & POLLIN)) return Read::HungUp;
            char bytes[256];
            const ssize_t count = ::read(fd, bytes, sizeof bytes);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return Read::HungUp;  // EIO or end of file: the line is gone
            buffer.append(bytes, static_cast<std::size_t>(count));
        }
    }

    // The next sentence that starts with name ("$CRMSS"), from its '$' on;
    // lines before it go to skipped when given. FALSE when none came in time.
    bool WaitForSentence(const std::string& name, std::string& sentence,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10),
                         std::vector<std::string>* skipped = nullptr) {
        const auto deadline = Clock::now() + timeout;
        std::string line;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || ReadLine(line, left) != Read::Line) return false;
            // Noise may stand in front of the '$'.
            if (const std::size_t at = line.rfind('$'); at != std::string::npos) {
                const std::string candidate = line.substr(at);
                const char after = candidate.size() > name.size() ? candidate[name.size()] : ',';
                if (candidate.compare(0, name.size(), name) == 0 && (after == ',' || after == '*')) {
                    sentence = candidate;
                    return true;
                }
            }
            if (skipped) skipped->push_back(line);
        }
    }

    // Every byte that arrives within the time, line ends or not.
    std::string RawWithin(std::chrono::milliseconds span) {
        std::string bytes;
        bytes.swap(buffer);
        const auto deadline = Clock::now() + span;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return bytes;
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, static_cast<int>(left)) <= 0) continue;
            char chunk[256];
            const ssize_t count = ::read(fd, chunk, sizeof chunk);
            if (count <= 0) return bytes;
            bytes.append(chunk, static_cast<std::size_t>(count));
        }
    }

    // Every line that arrives within the time (for checks that something
    // does not come).
    std::vector<std::string> LinesWithin(std::chrono::milliseconds span) {
        std::vector<std::string> lines;
        const auto deadline = Clock::now() + span;
        std::string line;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || ReadLine(line, left) != Read::Line) return lines;
            lines.push_back(line);
        }
    }

private:
    int fd = -1;
    std::string buffer;
};

// The fields of a received sentence after its name, checksum not included.
inline std::vector<std::string> FieldsOf(const std::string& sentence) {
    if (sentence.empty() || sentence[0] != '$' || ChecksumOf(sentence) == kvEChecksum::kBad) return {};
    std::string_view body(sentence);
    body = body.substr(0, body.find_first_of("*\r\n"));
    std::vector<std::string> fields;
    for (std::size_t comma = body.find(','); comma != std::string_view::npos; comma = body.find(',')) {
        body.remove_prefix(comma + 1);
        fields.emplace_back(body.substr(0, body.find(',')));
    }
    return fields;
}
