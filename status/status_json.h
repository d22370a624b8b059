#pragma once
// The status as JSON, one object on one line:
//
//   {"time":"2026-12-22T09:35:06.120+00:00","locked":true,"strength":45,"snr":18,
//    "frequency_khz":313.0,"bit_rate":100,"station_id":491,
//    "station":"Helgoland","station_from":"site","port":"COM1:","source":"ostrel","schema":1}
//
// station_id, station and station_from are null while no station is named;
// frequency_khz is null when it is no number. "schema" is the form's
// version: keys are only ever added to it.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/status_publisher.h"

inline constexpr int kStatusSchema = 1;

// The keys above; "source" only when given.
nlohmann::ordered_json StatusJson(const kvSPublishedStatus& status, const std::optional<std::string>& source);
// What the program publishes (source "ostrel"), LF-terminated.
std::string PublishedStatusJson(const kvSPublishedStatus& status);
