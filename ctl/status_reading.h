#pragma once
// One reading of the receiver's status, as `status` prints it: a line of
// words, or one JSON object per line:
//
//   {"time":"2026-12-22T09:35:06.120+00:00","locked":true,"strength":45,"snr":18,
//    "frequency_khz":298.5,"bit_rate":100,"station_id":762,
//    "station":"Helgoland","station_from":"receiver","port":"COM1:","schema":1}
//
// station_from is where the name came from: "receiver" (its full status
// named the station: "(heard)" in the text), "site" (the site the user chose
// in the program: "(chosen site)"), null with no name. The running program
// publishes the same keys plus "source":"ostrel" (status/status_json.h);
// FromJson reads that file.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "status/status_json.h"

namespace ctl {

// The fields the program publishes, and where a reading came from.
struct StatusReading : kvSPublishedStatus {
    std::optional<std::string> source;  // "ostrel" when the program published it
};

nlohmann::ordered_json ToJson(const StatusReading& reading);
// False, with what is wrong, when text is not a status object.
bool FromJson(const std::string& text, StatusReading& reading, std::string& error);
// 2026-12-22T09:35:06.120+00:00 locked strength 45 snr 18 298.5 kHz 100 bps station 762 Helgoland (heard) port COM1:
std::string ToText(const StatusReading& reading);
// Either form as one line (JSON on request) with its LF.
std::string FormatReading(const StatusReading& reading, bool json);

}  // namespace ctl
