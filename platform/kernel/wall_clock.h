#pragma once
#include <string>

// The wall-clock time now in ISO 8601, UTC, with milliseconds:
// 2026-12-22T09:35:06.120Z
std::string UtcTimestampNow();
