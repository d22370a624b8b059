#pragma once
// The values options take, each checked whole: "5x" is no count, "91,0" no
// position. False when the text is not acceptable.
#include <string_view>

#include "receiver/beacon_band.h"

namespace ctl {

inline constexpr long kMaxCount = 1000000;
inline constexpr double kMaxSeconds = 86400.0;  // a day
inline constexpr unsigned kMaxInterval = 100;
inline constexpr double kLowestKHz = kBandLowest / 100.0;
inline constexpr double kHighestKHz = kBandHighest / 100.0;
inline constexpr double kMaxLatitude = 90.0;
inline constexpr double kMaxLongitude = 180.0;

struct Position {
    double latitude;   // degrees north, -90 to 90
    double longitude;  // degrees east, -180 to 180
};

// text without the spaces at either end.
std::string_view TrimmedSpaces(std::string_view text);

// 1 to 1000000.
bool ParseCount(std::string_view text, long& count);
// Seconds above 0, up to a day; fractions allowed.
bool ParseSeconds(std::string_view text, double& seconds);
// A status interval for the receiver: whole seconds 0 to 100.
bool ParseInterval(std::string_view text, unsigned& seconds);
// "53.55,9.99" or "53.55, 9.99": latitude, longitude in decimal degrees.
bool ParsePosition(std::string_view text, Position& position);
// A decimal number of kHz, any in the band the receiver tunes.
bool ParseKilohertz(std::string_view text, double& kHz);
// An MSK bit rate the receiver knows: 25, 50, 100 or 200.
bool ParseBitRate(std::string_view text, long& rate);

}  // namespace ctl
