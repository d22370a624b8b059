/*
 * Parses option texts into numbers and checks their ranges. Each parser works on a local value and
 * writes the caller's variable only after every check has passed, so a refused text leaves it
 * unchanged.
 */
#include "ctl/option_values.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace ctl {

namespace {

// The parse must end exactly at the end of the text, which refuses "5x". from_chars skips no
// spaces, and a number too large for the type is an error.
template <typename Number>
bool ParseWhole(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

}  // namespace

bool ParseCount(std::string_view text, long& count) {
    long value = 0;
    if (!ParseWhole(text, value) || value < 1 || value > kMaxCount) return false;
    count = value;
    return true;
}

bool ParseSeconds(std::string_view text, double& seconds) {
    double value = 0.0;
    if (!sites::ParseDecimal(text, value) || value <= 0.0 || value > kMaxSeconds) return false;
    seconds = value;
    return true;
}

bool ParseInterval(std::string_view text, unsigned& seconds) {
    unsigned value = 0;
    // No lower check is needed: for an unsigned type from_chars refuses a minus sign.
    if (!ParseWhole(text, value) || value > kMaxInterval) return false;
    seconds = value;
    return true;
}

bool ParseKilohertz(std::string_view text, double& kHz) {
    double value = 0.0;
    if (!sites::ParseDecimal(text, value) || value < kLowestKHz || value > kHighestKHz) return false;
    kHz = value;
    return true;
}

bool ParseBitRate(std::string_view text, long& rate) {
    long value = 0;
    if (!ParseWhole(text, value)) return false;
    for (long known : kReceiverBitRates) {
        if (value == known) {
            rate = value;
            return true;
        }
    }
    return false;
}

}  // namespace ctl
