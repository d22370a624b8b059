#pragma once
// The values options take, each checked whole: "5x" is no count, "91,0" no
// position. False when the text is not acceptable.
#include <string_view>

namespace ctl {

struct Position {
    double latitude;   // degrees north, -90 to 90
    double longitude;  // degrees east, -180 to 180
};

// 1 to 1000000.
bool ParseCount(std::string_view text, long& count);
// Seconds above 0, up to a day; fractions allowed.
bool ParseSeconds(std::string_view text, double& seconds);
// A status interval for the receiver: whole seconds 0 to 100.
bool ParseInterval(std::string_view text, unsigned& seconds);
// "53.55,9.99": latitude, longitude in decimal degrees.
bool ParsePosition(std::string_view text, Position& position);
// A decimal number of kHz, any in the band the receiver tunes.
bool ParseKilohertz(std::string_view text, double& kHz);
// An MSK bit rate the receiver knows: 25, 50, 100 or 200.
bool ParseBitRate(std::string_view text, long& rate);

}  // namespace ctl
