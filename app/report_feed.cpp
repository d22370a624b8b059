#include "app/report_feed.h"

#include <cmath>
#include <mutex>

#include "app/beacon_manager.h"
#include "app/status_publisher.h"
#include "sites/site_choice.h"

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
        // Named by the receiver, and the station heard now: until the next
        // identification a report after a move still carries the old name.
        const bool here = std::fabs(manager.currentSite.GetFrequency() - reading.frequency) <= kHeardToleranceKHz &&
                          manager.currentSite.GetMskRate() == (reading.mskRate & 0xFF);
        input.namedByReceiver = manager.stationHeard && manager.tuneMode == kTuneAutomatic && here;
    }
    manager.history.Add(input);
    const LONG page = manager.activePage;
    if (page != kStatusActive && manager.statusObserver)
        manager.statusObserver->SignalStatusRead(PublishedStatusOf(manager, reading));
    if (page == kHistoryActive && manager.shell) manager.shell->HistoryChanged();
}
