#include "platform/kernel/debug_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/kernel/text.h"

void NKDbgPrintfW(const wchar_t* format, ...) {
    const char* path = std::getenv("OSTREL_DEBUG_LOG");
    if (!path || !*path) return;
    wchar_t line[1024];
    va_list arguments;
    va_start(arguments, format);
    FormatWideV(line, std::size(line), format, arguments);
    va_end(arguments);
    std::string bytes = WideToUtf8(line);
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
