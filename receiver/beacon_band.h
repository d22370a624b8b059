#pragma once
// The beacon band the system offers, in units of 10 Hz, both ends included:
// 283.5 to 325.0 kHz. The Tune page lists it, the Status page shows
// frequencies inside it only, ostrel-ctl tunes inside it.
#include "platform/kernel/win_types.h"

constexpr LONG kBandLowest = 28350;
constexpr LONG kBandHighest = 32500;
