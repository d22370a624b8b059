/*
 * Builds the timestamp from a single clock reading, so the seconds and the milliseconds belong to
 * the same instant.
 */
#include "platform/kernel/wall_clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

std::string WallClockTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    // Split without its sign, which is printed apart: -210 minutes becomes 210, then 3 and 30,
    // giving -03:30.
    const long absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%s.%03d%c%02ld:%02ld", date, static_cast<int>(milliseconds),
                  offsetMinutes < 0 ? '-' : '+', absolute / 60, absolute % 60);
    return stamp;
}
