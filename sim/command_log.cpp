/*
 * Appends timestamped command lines to a file; until Open has succeeded, Record does nothing.
 */
#include "sim/command_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace sim {

bool CommandLog::Open(const std::string& path, std::string& error) {
    // Cleared so that a stale error number cannot end up in the message.
    errno = 0;
    file.reset(std::fopen(path.c_str(), "ae"));
    if (file) return true;
    error = "cannot write the command log '" + path + "'";
    if (errno != 0) error += std::string(": ") + std::strerror(errno);
    return false;
}

void CommandLog::Record(std::string_view line) {
    if (!file) return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::string shown;
    for (const char c : line) {
        // Unsigned, so bytes from 0x80 up pass through unescaped instead of comparing as negative.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
    }
    std::fprintf(file.get(), "%.6f %s\n", seconds, shown.c_str());
    // Flushed per line, so a reader sees it at once.
    std::fflush(file.get());
}

}  // namespace sim
