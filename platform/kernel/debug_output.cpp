#include "platform/kernel/debug_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/kernel/machine_numbers.h"
#include "platform/kernel/text.h"
#include "platform/kernel/wall_clock.h"

namespace {

// The line as formatted, ending in LF alone: whatever CR and LF the format
// ends with go, and one inside the text (a two-line message) becomes a space.
std::string LogLine(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
    std::string line = WallClockTimestamp() + ' ';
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
    FormatWideCV(line, std::size(line), format, arguments);  // a log is read by machines too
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
