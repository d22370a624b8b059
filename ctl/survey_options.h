#pragma once
// What `ostrel-ctl survey` is asked: which stations (near a place within a
// radius, a country's, or all), how long to wait for each one's lock and to
// listen to it, and whether to print JSON.
#include <optional>
#include <string>

#include "ctl/command_line.h"
#include "ctl/option_values.h"

namespace ctl {

inline constexpr double kDefaultRadiusKm = 600.0;
// Half the way round the earth: every place is within it.
inline constexpr double kLargestRadiusKm = 20040.0;
inline constexpr double kDefaultDwellSeconds = 20.0;
inline constexpr double kDefaultListenSeconds = 5.0;

struct SurveyOptions {
    std::optional<Position> near;
    double radiusKm = kDefaultRadiusKm;
    std::optional<std::string> country;
    bool all = false;
    double dwellSeconds = kDefaultDwellSeconds;
    double listenSeconds = kDefaultListenSeconds;
    bool json = false;
};

// kDone, or the usage error's exit status (said on standard error).
int ReadSurveyOptions(const ParsedCommandLine& line, SurveyOptions& options);

// A radius in km above 0, up to half the earth's circumference.
bool ParseRadius(std::string_view text, double& km);

}  // namespace ctl
