/*
 * Converts a status reading to and from JSON, and to a line of words. FromJson draws each key
 * through Take or TakeNullable, which check range and type, and hands over a reading only when
 * every key has passed. FormatReading goes the other way and picks the words of ToText or the
 * object of ToJson.
 */
#include "ctl/status_reading.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "ctl/shown_text.h"

namespace ctl {

nlohmann::ordered_json ToJson(const StatusReading& reading) { return StatusJson(reading, reading.source); }

namespace {

// A number in JSON converts only when the type holds it: 5e80 is no count,
// and converting it anyway is undefined.
template <typename Value>
bool NumberFits(const nlohmann::json& number) {
    // A number offered for a bool or a string passes here on purpose: get in Take then throws, and
    // the message names the type, not the range.
    if constexpr (std::is_same_v<Value, bool> || !std::is_arithmetic_v<Value>) {
        return true;
    } else if constexpr (std::is_floating_point_v<Value>) {
        return !number.is_number() || std::isfinite(number.get<double>());
    } else {
        static_assert(std::is_signed_v<Value>);
        using Limits = std::numeric_limits<Value>;
        // The parser keeps non-negative integers as unsigned, so they are compared as such:
        // 18446744073709551615 read as a signed 64-bit number would turn into -1 and seem to fit.
        if (number.is_number_unsigned()) return number.get<std::uint64_t>() <= static_cast<std::uint64_t>(Limits::max());
        if (number.is_number_integer()) {
            const auto whole = number.get<std::int64_t>();
            return whole >= static_cast<std::int64_t>(Limits::min()) && whole <= static_cast<std::int64_t>(Limits::max());
        }
        if (!number.is_number_float()) return true;  // not a number: the type check says so
        // The bounds as doubles: min is a power of two, and max + 1 is minus it.
        const double real = number.get<double>();
        // The upper test is "less than max + 1" because a 64-bit max rounds up to 2^63 as a
        // double, and "at most max" would let 2^63 itself through. A fraction within the bounds
        // passes and is cut by the conversion: 45.7 becomes 45.
        return real >= static_cast<double>(Limits::min()) && real < -static_cast<double>(Limits::min());
    }
}

template <typename Value>
bool Take(const nlohmann::json& object, const char* key, Value& value, std::string& error) {
    const auto found = object.find(key);
    if (found == object.end()) {
        error = std::string("no \"") + key + "\"";
        return false;
    }
    // The range has to be checked before get, which converts between number types without a check
    // and throws only for a wrong type.
    if (found->is_number() && !NumberFits<Value>(*found)) {
        error = std::string("\"") + key + "\" is out of range";
        return false;
    }
    try {
        value = found->get<Value>();
        return true;
    } catch (const nlohmann::json::exception&) {
        error = std::string("\"") + key + "\" has the wrong type";
        return false;
    }
}

template <typename Value>
bool TakeNullable(const nlohmann::json& object, const char* key, std::optional<Value>& value, std::string& error) {
    const auto found = object.find(key);
    // Only an explicit null empties the value. A missing key goes on to Take, which reports it, so
    // a key that may be absent needs a contains test in the caller.
    if (found != object.end() && found->is_null()) {
        value.reset();
        return true;
    }
    Value taken{};
    if (!Take(object, key, taken, error)) return false;
    value = taken;
    return true;
}

}  // namespace

bool FromJson(const std::string& text, StatusReading& reading, std::string& error) {
    // With exceptions off, malformed text gives a discarded value instead of a throw.
    const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // Everything is read into a local, so the caller's reading is untouched on failure. The chain
    // stops at the first key that fails, and error describes that one. station_from and source may
    // be absent and then stay empty.
    StatusReading read;
    std::string source;
    if (!Take(object, "time", read.time, error) || !Take(object, "locked", read.locked, error) ||
        !Take(object, "strength", read.strength, error) || !Take(object, "snr", read.signalToNoise, error) ||
        !Take(object, "frequency_khz", read.frequencyKHz, error) || !Take(object, "bit_rate", read.bitRate, error) ||
        !TakeNullable(object, "station_id", read.stationId, error) ||
        !TakeNullable(object, "station", read.station, error) ||
        (object.contains("station_from") && !TakeNullable(object, "station_from", read.stationFrom, error)) ||
        !Take(object, "port", read.port, error) ||
        (object.contains("source") && !TakeNullable(object, "source", read.source, error)))
        return false;
    reading = std::move(read);
    return true;
}

std::string ToText(const StatusReading& reading) {
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "%s strength %ld snr %ld %.1f kHz %ld bps", reading.locked ? "locked" : "unlocked",
                  reading.strength, reading.signalToNoise, reading.frequencyKHz, reading.bitRate);
    std::string text = reading.time + " " + numbers;
    if (reading.stationId) text += " station " + std::to_string(*reading.stationId);
    if (reading.station) text += " " + *reading.station;
    // Any origin other than "receiver" reads as the chosen site.
    if (reading.stationFrom) text += *reading.stationFrom == "receiver" ? " (heard)" : " (chosen site)";
    text += " port " + reading.port;
    if (reading.source) text += " (from " + *reading.source + ")";
    return text;
}

std::string FormatReading(const StatusReading& reading, bool json) {
    if (!json) return ShownText(ToText(reading)) + "\n";
    // Invalid UTF-8 is replaced, where the default handler would throw; without indentation the
    // object stays on one line, as line ends in strings are escaped.
    return ToJson(reading).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace ctl
