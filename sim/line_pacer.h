#pragma once
// A 4800-baud line carries 480 bytes a second. The pacer hands out that much
// room as time passes, and never lets a quiet moment be saved up for a
// burst later: what the line could have carried but did not is gone.
#include <algorithm>
#include <chrono>
#include <cstddef>

#include "sim/receiver_model.h"

namespace sim {

class LinePacer {
public:
    static constexpr double kBytesPerSecond = 480.0;
    // How often a paced line is topped up.
    static constexpr std::chrono::milliseconds kTick{20};

    explicit LinePacer(Clock::time_point now) : last(now) {}

    // Bytes the line has room for now.
    std::size_t Room(Clock::time_point now) {
        const double seconds = std::chrono::duration<double>(now - last).count();
        last = now;
        credit = std::min(credit + seconds * kBytesPerSecond, kMostCredit);
        return static_cast<std::size_t>(credit);
    }
    void Used(std::size_t bytes) { credit = std::max(0.0, credit - static_cast<double>(bytes)); }

private:
    // Two ticks' worth: room left over by a late wake-up, no more.
    static constexpr double kMostCredit = 2 * kBytesPerSecond * 0.020;

    Clock::time_point last;
    double credit = 0.0;
};

}  // namespace sim
