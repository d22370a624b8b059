#pragma once
// Collects the bytes a client writes into lines: CR or LF ends a line, empty
// lines are skipped, and a line longer than any sentence is dropped whole
// (up to its line end) so a stream of noise cannot grow the buffer.
// Header-only so the tests and the fuzz target use the very code the
// simulator runs.
#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

class LineAssembler {
public:
    // NMEA allows 82 characters; leave room for noise in front of the '$'.
    static constexpr std::size_t kMaxLine = 256;

    // Calls onLine(std::string_view) for every line the bytes complete.
    template <typename OnLine>
    void Feed(const char* bytes, std::size_t count, OnLine&& onLine) {
        for (std::size_t i = 0; i < count; ++i) {
            const char c = bytes[i];
            if (c == '\r' || c == '\n') {
                if (!overflowed && !line.empty()) onLine(std::string_view(line));
                line.clear();
                overflowed = false;
            } else if (!overflowed) {
                if (line.size() >= kMaxLine) {
                    overflowed = true;
                    line.clear();
                } else {
                    line += c;
                }
            }
        }
    }

private:
    std::string line;
    bool overflowed = false;
};

}  // namespace sim
