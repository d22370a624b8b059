/*
 * Writes a status reading as one CSV record by way of its JSON object, so a value reads the same
 * in both forms. A single table of column names drives the header and the record alike, which
 * keeps their order and number in step.
 */
#include "ctl/status_csv.h"

#include <iterator>

namespace ctl {

namespace {

constexpr const char* kColumns[] = {"time",   "station", "station_id", "frequency_khz", "bit_rate",
                                    "locked", "strength", "snr",       "station_from"};

std::string Quoted(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    // A quote inside the text is doubled, so a"b comes out as "a""b".
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string Field(const nlohmann::ordered_json& value) {
    if (value.is_null()) return "";
    if (value.is_string()) return Quoted(value.get<std::string>());
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string CsvHeader() {
    std::string line;
    for (const char* column : kColumns) line += (line.empty() ? "" : ",") + std::string(column);
    return line + "\n";
}

std::string CsvRecord(const StatusReading& reading) {
    const nlohmann::ordered_json object = ToJson(reading);
    std::string line;
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
        if (i > 0) line += ',';
        const auto found = object.find(kColumns[i]);
        // A key the JSON lacks still gets its comma, so the fields after it stay under their own
        // headings.
        if (found != object.end()) line += Field(*found);
    }
    return line + "\n";
}

}  // namespace ctl
