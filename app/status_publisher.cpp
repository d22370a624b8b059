#include "app/status_publisher.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "app/beacon_manager.h"
#include "platform/kernel/machine_numbers.h"
#include "platform/kernel/text.h"
#include "platform/kernel/wall_clock.h"
#include "platform/storage/run_directory.h"

namespace {

constexpr char kStatusFileName[] = "status.json";

// A JSON string: quotes, backslashes and control characters escaped; the
// text is UTF-8 already.
void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

std::string Text(const wchar_t* text) { return text ? WideToUtf8(text) : std::string(); }

}  // namespace

std::string PublishedStatusJson(const kvSPublishedStatus& status) {
    // A decimal point whatever the locale, and never nan or inf: JSON has none.
    char frequency[32] = "null";
    if (std::isfinite(status.frequencyKHz)) FormatBytesC(frequency, sizeof frequency, "%.1f", status.frequencyKHz);
    std::string out = "{\"time\":";
    AppendJsonString(out, status.time);
    out += ",\"locked\":";
    out += status.locked ? "true" : "false";
    out += ",\"strength\":" + std::to_string(status.strength);
    out += ",\"snr\":" + std::to_string(status.signalToNoise);
    out += ",\"frequency_khz\":";
    out += frequency;
    out += ",\"bit_rate\":" + std::to_string(status.bitRate);
    out += ",\"station_id\":" + (status.stationId ? std::to_string(*status.stationId) : std::string("null"));
    out += ",\"station\":";
    if (status.station) {
        AppendJsonString(out, *status.station);
    } else {
        out += "null";
    }
    out += ",\"station_from\":";
    if (status.stationFrom) {
        AppendJsonString(out, *status.stationFrom);
    } else {
        out += "null";
    }
    out += ",\"port\":";
    AppendJsonString(out, status.port);
    out += ",\"source\":\"ostrel\"}\n";
    return out;
}

void PublishSignalStatus(kvCBeaconManager& manager) {
    kvSPublishedStatus status;
    status.time = WallClockTimestamp();
    {
        std::lock_guard lock(manager.stateLock);
        status.locked = manager.locked != FALSE;
        status.strength = manager.signalStrength;
        status.signalToNoise = manager.signalToNoise;
        status.frequencyKHz = manager.frequency;
        status.bitRate = manager.mskRate;
        if (const WORD id = manager.currentSite.GetStationId(); id != 0) {
            status.stationId = id;
            status.station = Text(manager.currentSite.GetBeacon());
            // Only a search of the receiver's own names the station it hears;
            // a tune by site or by frequency keeps the site the user chose.
            const bool heard = manager.stationHeard && manager.tuneMode == kTuneAutomatic;
            status.stationFrom = heard ? "receiver" : "site";
        }
    }
    // The name changes only under the command lock (the port slots open there).
    manager.readerThread.WithCommandLock([&] {
        if (manager.receiver.inputPort) status.port = Text(manager.receiver.inputPort->GetDeviceName());
    });
    PublishRunFile(kStatusFileName, PublishedStatusJson(status));
}
