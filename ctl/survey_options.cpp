/*
 * Turns the parsed command line into SurveyOptions. ReadSurveyOptions goes through the options
 * once and returns a usage error at the first bad value, then applies the rules that involve
 * several options. Options not given keep the defaults of the struct.
 */
#include "ctl/survey_options.h"

#include <cstdio>

#include "ctl/command.h"
#include "ctl/option_problems.h"

namespace ctl {

namespace {

std::string RadiusProblem(std::string_view text) {
    char rule[96];
    std::snprintf(rule, sizeof rule, "--radius takes km above 0, up to %.0f", kLargestRadiusKm);
    return std::string(rule) + "; '" + std::string(text) + "' is not";
}

}  // namespace

bool ParseRadius(std::string_view text, double& km) {
    double value = 0.0;
    // km is written only after all three tests, so a refused text leaves it as it was. 0 is
    // refused and 20040 accepted.
    if (!sites::ParseDecimal(text, value) || value <= 0.0 || value > kLargestRadiusKm) return false;
    km = value;
    return true;
}

int ReadSurveyOptions(const ParsedCommandLine& line, SurveyOptions& options) {
    bool radiusGiven = false;
    // Counts --near, --country and --all together: none leaves 0 and --near with --all makes 2,
    // and both are refused below.
    int choices = 0;
    for (const auto& [name, value] : line.options) {
        if (name == "near") {
            Position near{};
            if (!ParsePosition(value, near)) return UsageError("survey", PositionProblem("--near", value));
            options.near = near;
            ++choices;
        }
        if (name == "radius") {
            if (!ParseRadius(value, options.radiusKm)) return UsageError("survey", RadiusProblem(value));
            radiusGiven = true;
        }
        if (name == "country") {
            options.country = value;
            ++choices;
        }
        if (name == "all") {
            options.all = true;
            ++choices;
        }
        if (name == "dwell" && !ParseSeconds(value, options.dwellSeconds))
            return UsageError("survey", SecondsProblem("--dwell", value));
        if (name == "listen" && !ParseSeconds(value, options.listenSeconds))
            return UsageError("survey", SecondsProblem("--listen", value));
        if (name == "json") options.json = true;
    }
    if (choices != 1) return UsageError("survey", "say which stations: one of --near LAT,LON, --country C or --all");
    // Tested after the loop so that --radius may stand before --near on the command line.
    if (radiusGiven && !options.near) return UsageError("survey", "--radius goes with --near");
    return kDone;
}

}  // namespace ctl
