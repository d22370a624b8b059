/*
 * Builds the status object key by key and turns it into a single line of text. The ordered type
 * writes keys in the order they are assigned, so moving an assignment changes the output.
 */
#include "status/status_json.h"

#include <cmath>

nlohmann::ordered_json StatusJson(const kvSPublishedStatus& status, const std::optional<std::string>& source) {
    nlohmann::ordered_json object;
    object["time"] = status.time;
    object["locked"] = status.locked;
    object["strength"] = status.strength;
    object["snr"] = status.signalToNoise;
    // JSON has no nan or inf. One decimal, as the receiver reports it.
    object["frequency_khz"] = std::isfinite(status.frequencyKHz)
                                  ? nlohmann::ordered_json(std::round(status.frequencyKHz * 10.0) / 10.0)
                                  : nlohmann::ordered_json(nullptr);
    object["bit_rate"] = status.bitRate;
    // A missing value is written as null, so the key itself stays present for readers.
    object["station_id"] = status.stationId ? nlohmann::ordered_json(*status.stationId) : nullptr;
    object["station"] = status.station ? nlohmann::ordered_json(*status.station) : nullptr;
    object["station_from"] = status.stationFrom ? nlohmann::ordered_json(*status.stationFrom) : nullptr;
    object["port"] = status.port;
    if (source) object["source"] = *source;
    object["schema"] = kStatusSchema;
    return object;
}

std::string PublishedStatusJson(const kvSPublishedStatus& status) {
    // Indent -1 keeps everything on one line. With the replace handler, invalid UTF-8 in a text
    // becomes a replacement character; the default handler would throw.
    return StatusJson(status, std::string("ostrel")).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           "\n";
}
