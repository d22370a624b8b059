#include "app/report_feed.h"

#include <mutex>

#include "app/beacon_manager.h"
#include "app/status_publisher.h"

void kvCReportFeed::ReadingTaken(const kvSSessionReading& reading) {
    // A full status names the station; the controller takes the name over
    // and the reports after it carry it.
    if (reading.fullStatus) return;
    kvSHistoryInput input;
    input.monotonic = std::chrono::steady_clock::now();
    input.wall = std::chrono::system_clock::now();
    input.strength = reading.signalStrength;
    input.signalToNoise = reading.signalToNoise;
    input.frequencyKHz = reading.frequency;
    input.bitRate = reading.mskRate;
    {
        std::lock_guard lock(manager.stateLock);
        // As the Status page names it: none for no identifier, "-" or empty.
        const WORD id = manager.currentSite.GetStationId();
        const wchar_t* name = manager.currentSite.GetBeacon();
        if (id != 0 && name && *name && std::wstring_view(name) != L"-") input.station = name;
        input.stationId = id;
        input.namedByReceiver = manager.stationHeard && manager.tuneMode == kTuneAutomatic;
    }
    manager.history.Add(input);
    const LONG page = manager.activePage;
    if (page != kStatusActive && manager.statusObserver)
        manager.statusObserver->SignalStatusRead(PublishedStatusOf(manager, reading));
    if (page == kHistoryActive && manager.shell) manager.shell->HistoryChanged();
}
