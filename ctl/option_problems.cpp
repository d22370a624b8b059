/*
 * Puts into words why an option's value was refused, after the check itself has failed elsewhere.
 * Each message states the rule first and then the first reason that fits: the wrong shape, then a
 * value out of range, then a plain "is not accepted". The limits come from the same constants the
 * checks use, so the two agree. Most options go through Problem, while bit rates and positions
 * build their own endings.
 */
#include "ctl/option_problems.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "ctl/option_values.h"

namespace ctl {

namespace {

enum class Shape { Whole, Decimal };

// Both ends belong to the range unless lowestIncluded is false, as for seconds, where 0 itself is
// refused.
struct Range {
    double lowest;
    double highest;
    bool lowestIncluded = true;
};

// Takes one sign, then digits, and for a decimal at most one point. "5." and ".5" pass, "." and
// "-" fail for want of a digit, and "1e5" fails at the letter.
bool HasShape(std::string_view text, Shape shape) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    bool digits = false;
    bool point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && shape == Shape::Decimal && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

// Of a text HasShape accepted; too many digits for a double count as endless.
double ValueOf(std::string_view text) {
    // Reading front() is fine because HasShape has found at least one digit. The sign is taken off
    // here since from_chars accepts no plus.
    const bool negative = text.front() == '-';
    if (text.front() == '+' || negative) text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // from_chars leaves value alone in this case, so without this line a number of 400 digits
    // would count as 0 and be called too small.
    if (result.ec == std::errc::result_out_of_range) value = HUGE_VAL;
    return negative ? -value : value;
}

std::string Shown(double value) {
    char text[32];
    // %g drops trailing zeros, so 86400.0 reads "86400" where std::to_string would give
    // "86400.000000".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string Problem(const std::string& rule, std::string_view text, Shape shape, const Range& range) {
    const std::string given(text);
    // The shape has to be checked before ValueOf, which relies on it. The comparison is made in
    // double, so digits beyond any integer type still come out as too large.
    if (!HasShape(text, shape))
        return rule + "; '" + given + "' is not " + (shape == Shape::Whole ? "a whole number" : "a number");
    const double value = ValueOf(text);
    if (value < range.lowest || (value == range.lowest && !range.lowestIncluded)) return rule + "; " + given + " is too small";
    if (value > range.highest) return rule + "; " + given + " is too large";
    // Reached when shape and range are both fine but the parser is stricter: "+5" as a count gets
    // here, because ParseWhole takes no plus.
    return rule + "; '" + given + "' is not accepted";
}

// "the latitude 91 is beyond 90", or empty when that half is acceptable.
std::string HalfProblem(const char* name, std::string_view text, double limit) {
    text = TrimmedSpaces(text);
    if (!HasShape(text, Shape::Decimal)) return std::string("the ") + name + " '" + std::string(text) + "' is not a number";
    const double value = ValueOf(text);
    // The message names the limit on the side that was passed: -91 is beyond -90, 91 beyond 90.
    if (std::fabs(value) > limit)
        return std::string("the ") + name + " " + std::string(text) + " is beyond " + Shown(value < 0 ? -limit : limit);
    return "";
}

}  // namespace

std::string CountProblem(const char* option, std::string_view text) {
    return Problem(std::string(option) + " takes a whole number from 1 to " + std::to_string(kMaxCount), text,
                   Shape::Whole, {1.0, static_cast<double>(kMaxCount)});
}

std::string SecondsProblem(const char* option, std::string_view text) {
    return Problem(std::string(option) + " takes seconds above 0, up to " + Shown(kMaxSeconds) + " (a day)", text,
                   Shape::Decimal, {0.0, kMaxSeconds, false});
}

std::string IntervalProblem(const char* option, std::string_view text) {
    return Problem(std::string(option) + " takes whole seconds from 0 to " + std::to_string(kMaxInterval), text,
                   Shape::Whole, {0.0, static_cast<double>(kMaxInterval)});
}

// what has to bring its own verb, since the rule continues with "a frequency from". A text too
// long for the buffer is cut.
std::string KilohertzProblem(const char* what, std::string_view text) {
    char rule[96];
    std::snprintf(rule, sizeof rule, "%s a frequency from %.1f to %.1f kHz", what, kLowestKHz, kHighestKHz);
    return Problem(rule, text, Shape::Decimal, {kLowestKHz, kHighestKHz});
}

std::string BitRateProblem(const char* what, std::string_view text) {
    std::string rule = std::string(what) + " is ";
    // With four rates the first two are followed by a comma, the third by " or " and the last by
    // nothing.
    for (std::size_t i = 0; i < std::size(kReceiverBitRates); ++i)
        rule += std::to_string(kReceiverBitRates[i]) + (i + 2 < std::size(kReceiverBitRates) ? ", " : i + 1 < std::size(kReceiverBitRates) ? " or " : "");
    const std::string given(text);
    if (!HasShape(text, Shape::Whole)) return rule + "; '" + given + "' is not a whole number";
    return rule + "; " + given + " is none of them";
}

std::string PositionProblem(const char* option, std::string_view text) {
    const std::string rule = std::string(option) + " takes LAT,LON in degrees, latitude -" + Shown(kMaxLatitude) +
                             " to " + Shown(kMaxLatitude) + " and longitude -" + Shown(kMaxLongitude) + " to " +
                             Shown(kMaxLongitude) + ", such as 53.55,9.99";
    // Only the first comma divides the text, so "53,55,9" gives latitude 53 and the longitude
    // "55,9", which is reported as not a number.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return rule + "; '" + std::string(text) + "' has no comma";
    std::string problem = HalfProblem("latitude", text.substr(0, comma), kMaxLatitude);
    if (problem.empty()) problem = HalfProblem("longitude", text.substr(comma + 1), kMaxLongitude);
    return rule + "; " + (problem.empty() ? "'" + std::string(text) + "' is not accepted" : problem);
}

}  // namespace ctl
