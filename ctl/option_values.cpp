#include "ctl/option_values.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>


namespace ctl {

namespace {

template <typename Number>
bool ParseWhole(std::string_view text, Number& value, std::chars_format format = std::chars_format::general) {
    const char* end = text.data() + text.size();
    std::from_chars_result result{};
    if constexpr (std::is_floating_point_v<Number>) {
        result = std::from_chars(text.data(), end, value, format);
    } else {
        result = std::from_chars(text.data(), end, value);
    }
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool ParseDecimal(std::string_view text, double& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return ParseWhole(text, value, std::chars_format::fixed) && std::isfinite(value);
}

}  // namespace

std::string_view TrimmedSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

bool ParseCount(std::string_view text, long& count) {
    long value = 0;
    if (!ParseWhole(text, value) || value < 1 || value > kMaxCount) return false;
    count = value;
    return true;
}

bool ParseSeconds(std::string_view text, double& seconds) {
    double value = 0.0;
    if (!ParseDecimal(text, value) || value <= 0.0 || value > kMaxSeconds) return false;
    seconds = value;
    return true;
}

bool ParseInterval(std::string_view text, unsigned& seconds) {
    unsigned value = 0;
    if (!ParseWhole(text, value) || value > kMaxInterval) return false;
    seconds = value;
    return true;
}

bool ParsePosition(std::string_view text, Position& position) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    Position value{};
    // Map sites copy "53.55, 9.99": spaces round the comma are no fault.
    if (!ParseDecimal(TrimmedSpaces(text.substr(0, comma)), value.latitude) ||
        !ParseDecimal(TrimmedSpaces(text.substr(comma + 1)), value.longitude))
        return false;
    if (std::fabs(value.latitude) > kMaxLatitude || std::fabs(value.longitude) > kMaxLongitude) return false;
    position = value;
    return true;
}

bool ParseKilohertz(std::string_view text, double& kHz) {
    double value = 0.0;
    if (!ParseDecimal(text, value) || value < kLowestKHz || value > kHighestKHz) return false;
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
