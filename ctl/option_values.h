#pragma once
// The values options take, each checked whole: "5x" is no count, "91,0" no
// position. False when the text is not acceptable.
#include <string_view>

#include "receiver/beacon_band.h"
#include "sites/site_positions.h"

namespace ctl {

inline constexpr long kMaxCount = 1000000;
inline constexpr double kMaxSeconds = 86400.0;  // a day
inline constexpr unsigned kMaxInterval = 100;
inline constexpr double kLowestKHz = kBandLowest / 100.0;
inline constexpr double kHighestKHz = kBandHighest / 100.0;
// Positions, their distances and the decimals they are written in are the
// sites' own.
using sites::DistanceKm;
using sites::kMaxLatitude;
using sites::kMaxLongitude;
using sites::ParsePosition;
using sites::Position;
using sites::SitePositions;
using sites::TrimmedSpaces;

// 1 to 1000000.
bool ParseCount(std::string_view text, long& count);
// Seconds above 0, up to a day; fractions allowed.
bool ParseSeconds(std::string_view text, double& seconds);
// A status interval for the receiver: whole seconds 0 to 100.
bool ParseInterval(std::string_view text, unsigned& seconds);
// A decimal number of kHz, any in the band the receiver tunes.
bool ParseKilohertz(std::string_view text, double& kHz);
// An MSK bit rate the receiver knows: 25, 50, 100 or 200.
bool ParseBitRate(std::string_view text, long& rate);

}  // namespace ctl
