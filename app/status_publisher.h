#pragma once
// Publishes each signal status the controller reads as status.json in the
// prefix's run-time folder (platform/storage/run_directory.h), replaced
// atomically, so scripts (ostrel-ctl status) can watch the receiver while the
// program holds its port:
//
//   {"time":"2026-12-22T09:35:06.120+00:00","locked":true,"strength":45,"snr":18,
//    "frequency_khz":313.0,"bit_rate":100,"station_id":491,
//    "station":"Helgoland","station_from":"site","port":"COM1:","source":"ostrel"}
//
// station_id, station and station_from are null while the current site names
// no station. station_from says where the name came from: "receiver" when the
// receiver's full status gave the identifier (automatic mode, after an
// identification), "site" when it is the site the user chose.
#include <optional>
#include <string>

class kvCBeaconManager;

struct kvSPublishedStatus {
    std::string time;  // ISO 8601, local time with its offset
    bool locked = false;
    long strength = 0;
    long signalToNoise = 0;
    double frequencyKHz = 0.0;
    long bitRate = 0;
    std::optional<long> stationId;
    std::optional<std::string> station;  // UTF-8
    std::optional<std::string> stationFrom;  // "receiver" or "site"
    std::string port;                    // UTF-8
};

// One JSON object on one line, LF-terminated.
std::string PublishedStatusJson(const kvSPublishedStatus& status);

// Called by PollStatus after each signal status it read. A failure to write
// is said once in the debug output; the file just ages, and readers say how
// old it is.
void PublishSignalStatus(kvCBeaconManager& manager);
