/*
 * Turns tab-separated text into a map of positions and measures distances between them. Load
 * splits each line, checks its columns and sends the coordinates through ParsePosition, so table
 * rows and typed positions obey the same limits. Find then rebuilds the key in the same form,
 * whole hertz included, and therefore sees only what an earlier Load has entered. The parsers
 * write their output argument only on success.
 */
#include "sites/site_positions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <numbers>
#include <vector>

#include "platform/kernel/text.h"

namespace sites {

namespace {

constexpr double kEarthRadiusKm = 6371.0088;
constexpr std::size_t kColumns = 5;

// Empty columns are kept, so "a", two tabs and "b" give three fields, and an empty line gives one.
// The views point into line.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

std::string_view TrimmedSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

bool ParseDecimal(std::string_view text, double& value) {
    // from_chars takes a minus sign but no plus, so the plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double parsed = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, parsed, std::chars_format::fixed);
    // The fixed format has no exponent, so "1e3" stops at the "e" and is refused for not reaching
    // the end. "inf" and "nan" do parse, which is why finiteness is tested too.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool ParsePosition(std::string_view text, Position& position) {
    // Splits at the first comma; a second one stays in the longitude text and makes it fail.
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

void SitePositions::Load(std::string_view tsv) {
    while (!tsv.empty()) {
        const std::size_t end = tsv.find('\n');
        std::string_view line = tsv.substr(0, end);
        // Moves past the line before any check, so each continue below still advances the loop.
        tsv.remove_prefix(end == std::string_view::npos ? tsv.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> fields = SplitTabs(line);
        if (fields.size() != kColumns) continue;
        long hertz = 0;
        Position position{};
        // "frequency_hz" in the header fails here, as any line that is not a site does.
        const auto [hertzEnd, hertzError] = std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), hertz);
        if (fields[2].empty() || hertzError != std::errc() || hertzEnd != fields[2].data() + fields[2].size()) continue;
        const std::string latitudeLongitude = std::string(fields[3]) + "," + std::string(fields[4]);
        if (!ParsePosition(latitudeLongitude, position)) continue;
        // emplace keeps the first position when a later line repeats the same key.
        positions.emplace(Key{Utf8ToWide(fields[0]), Utf8ToWide(fields[1]), hertz}, position);
    }
}

std::optional<Position> SitePositions::Find(const std::wstring& country, const std::wstring& beacon,
                                            double frequencyKHz) const {
    // Rounding rather than truncating lets 298.5 kHz give 298500 even if the product falls just
    // below a whole hertz.
    const auto found = positions.find(Key{country, beacon, std::lround(frequencyKHz * 1000.0)});
    if (found == positions.end()) return std::nullopt;
    return found->second;
}

double DistanceKm(const Position& from, const Position& to) {
    const double dLatitude = Radians(to.latitude - from.latitude);
    const double dLongitude = Radians(to.longitude - from.longitude);
    const double a = std::sin(dLatitude / 2) * std::sin(dLatitude / 2) +
                     std::cos(Radians(from.latitude)) * std::cos(Radians(to.latitude)) * std::sin(dLongitude / 2) *
                         std::sin(dLongitude / 2);
    // Rounding can lift the root just above 1 for opposite points, where asin would give NaN. One
    // degree of latitude comes to about 111.2 km.
    return 2.0 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

}  // namespace sites

