#pragma once
#include <string>

// The wall-clock time now in ISO 8601, local, with milliseconds and the
// offset from UTC: 2026-12-22T09:35:05.123+01:00
std::string WallClockTimestamp();
