#pragma once
// The beacon band the system offers, in units of 10 Hz, both ends included:
// 283.5 to 325.0 kHz. The Tune page lists it, the Status page shows
// frequencies inside it only, ostrel-ctl tunes inside it.
#include <cstddef>

#include "platform/kernel/win_types.h"

constexpr LONG kBandLowest = 28350;
constexpr LONG kBandHighest = 32500;

// The MSK bit rates the receiver takes, in bps. The Tune page offers the
// last two of them, and the Status page shows those.
inline constexpr LONG kReceiverBitRates[] = {25, 50, 100, 200};
inline constexpr std::size_t kOfferedBitRatesFrom = 2;
