#include "app/status_publisher.h"

#include <mutex>

#include "app/beacon_manager.h"
#include "app/beacon_session.h"
#include "platform/kernel/text.h"
#include "platform/kernel/wall_clock.h"

namespace {

std::string Text(const wchar_t* text) { return text ? WideToUtf8(text) : std::string(); }

// The time, the station and the port; the caller adds the receiver's values.
kvSPublishedStatus PublishedSiteOf(kvCBeaconManager& manager) {
    kvSPublishedStatus status;
    status.time = WallClockTimestamp();
    {
        std::lock_guard lock(manager.stateLock);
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
    return status;
}

}  // namespace

kvSPublishedStatus PublishedStatusOf(kvCBeaconManager& manager) {
    kvSPublishedStatus status = PublishedSiteOf(manager);
    std::lock_guard lock(manager.stateLock);
    status.locked = manager.locked != FALSE;
    status.strength = manager.signalStrength;
    status.signalToNoise = manager.signalToNoise;
    status.frequencyKHz = manager.frequency;
    status.bitRate = manager.mskRate;
    return status;
}

kvSPublishedStatus PublishedStatusOf(kvCBeaconManager& manager, const kvSSessionReading& reading) {
    kvSPublishedStatus status = PublishedSiteOf(manager);
    status.locked = IsLock(reading.signalToNoise);
    status.strength = reading.signalStrength;
    status.signalToNoise = reading.signalToNoise;
    status.frequencyKHz = reading.frequency;
    status.bitRate = reading.mskRate;
    return status;
}
