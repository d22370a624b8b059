#pragma once
// Stations taken off the air (--off ID or --off ID@KHZ): an identifier alone
// takes off every station that sends it (identifiers are reused), one with a
// frequency only the station that sends it there.
//
//   --off 763        every station with the identifier 763
//   --off 763@308.0  only the one at 308.0 kHz
//
// Header-only so the fuzz target runs the very parser the simulator does.
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "sim/station_list.h"

namespace sim {

struct OffAir {
    int stationId = 0;
    std::optional<double> frequencyKHz;
};

// Within this of the given frequency, as a receiver's tune is.
inline constexpr double kOffAirToleranceKHz = 0.05;

inline bool ParseOffAir(std::string_view text, OffAir& off) {
    const std::size_t at = text.find('@');
    const std::string_view id = text.substr(0, at);
    OffAir parsed;
    const auto [idEnd, idError] = std::from_chars(id.data(), id.data() + id.size(), parsed.stationId);
    if (id.empty() || idError != std::errc() || idEnd != id.data() + id.size()) return false;
    if (parsed.stationId < 1 || parsed.stationId > 65535) return false;
    if (at != std::string_view::npos) {
        const std::string_view kHz = text.substr(at + 1);
        double value = 0.0;
        const auto [end, error] = std::from_chars(kHz.data(), kHz.data() + kHz.size(), value, std::chars_format::fixed);
        if (kHz.empty() || error != std::errc() || end != kHz.data() + kHz.size() || !std::isfinite(value) ||
            value <= 0.0)
            return false;
        parsed.frequencyKHz = value;
    }
    off = parsed;
    return true;
}

inline bool IsOffAir(const Station& station, const std::vector<OffAir>& off) {
    for (const OffAir& entry : off) {
        if (entry.stationId != station.stationId) continue;
        if (!entry.frequencyKHz || std::fabs(*entry.frequencyKHz - station.frequencyKHz) <= kOffAirToleranceKHz)
            return true;
    }
    return false;
}

}  // namespace sim
