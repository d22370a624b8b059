#include "platform/kernel/debug_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/kernel/text.h"

namespace {

// 2026-12-22T09:35:05.123+01:00: local wall-clock time with milliseconds.
std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%s.%03d%c%02ld:%02ld", date, static_cast<int>(milliseconds),
                  offsetMinutes < 0 ? '-' : '+', absolute / 60, absolute % 60);
    return stamp;
}

// The line as formatted, ending in LF alone: whatever CR and LF the format
// ends with go, and one inside the text (a two-line message) becomes a space.
std::string LogLine(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
    std::string line = TimeStamp() + ' ';
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    line += '\n';
    return line;
}

thread_local int quietScopes = 0;

}  // namespace

kvCQuietDebugOutput::kvCQuietDebugOutput() { ++quietScopes; }
kvCQuietDebugOutput::~kvCQuietDebugOutput() { --quietScopes; }

void NKDbgPrintfW(const wchar_t* format, ...) {
    const char* path = std::getenv("OSTREL_DEBUG_LOG");
    if (!path || !*path || quietScopes > 0) return;
    wchar_t line[1024];
    va_list arguments;
    va_start(arguments, format);
    FormatWideV(line, std::size(line), format, arguments);
    va_end(arguments);
    const std::string bytes = LogLine(WideToUtf8(line));
    // One write per line on an O_APPEND descriptor, so lines of several
    // threads and processes never interleave.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t ignored = ::write(fd, bytes.data(), bytes.size());
    (void)ignored;
    ::close(fd);
}
