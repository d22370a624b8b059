// Tuning and station tracking: Tune turns the tune mode into a "$GPMSK"
// command, PollStatus turns the receiver's "$CRMSS" reports into the lock
// state and, in automatic mode, the identity of the station locked on.
//
//   $GPMSK,,A,,A,1              automatic search, status every second
//   $GPMSK,313.0,M,100,M,1      313.0 kHz at 100 bps
//   $CRMSS,27,18,313.0,100*4A   strength, signal-to-noise, kHz, bps
//
// Lock: a signal-to-noise ratio of 7 or more is a lock, 6 or less is none,
// the same threshold both ways. In automatic mode every lock gained, and every
// move of a held lock to another frequency or rate, asks for the full status
// ("$PCSI,1") and identifies the station (station_identity.cpp).
//
// Locks: every receiver access takes one of the reader thread's locks for that
// one call. The controller's state (currentSite, frequency ... locked) is
// changed under stateLock, which is taken only around the changes and never
// across a receiver wait or the 2000 ms pause of a tune.
#include <cmath>
#include <mutex>

#include "app/beacon_manager.h"
#include "app/status_publisher.h"
#include "platform/kernel/threads.h"
#include "res/resource_ids.h"
#include "sites/site_choice.h"

namespace {

constexpr DWORD kTuneSettleMs = 2000;  // the receiver acknowledges within this

// A locked receiver whose frequency or rate is no longer the site's has
// moved to another station.
bool HasMovedOff(const kvCBeaconSite& site, double frequency, LONG mskRate) {
    return std::fabs(site.GetFrequency() - frequency) > kHeardToleranceKHz || site.GetMskRate() != (mskRate & 0xFF);
}

}  // namespace

BOOL kvCBeaconManager::Tune(DWORD statusInterval) {
    if (!session.IsOpen()) return FALSE;
    const LONG mode = tuneMode;
    kvSTuneRequest request;
    request.statusInterval = statusInterval;
    if (mode == kTuneAutomatic) {
        if (!session.SendTune(request)) return FALSE;
        std::lock_guard lock(stateLock);
        locked = FALSE;
        frequency = 0.0;
        mskRate = 0;
        if (LoadText(IDS_AUTOMATIC) > 0) currentSite.SetBeacon(textBuffer);
        currentSite.SetStationId(0);
        currentSite.SetFrequency(0.0);
        currentSite.SetMskRate(0);
        signalToNoise = 0;
        signalStrength = 0;
    } else {
        double siteFrequency;
        LONG siteMskRate;
        {
            std::lock_guard lock(stateLock);
            // Named before the command goes out; it stays when the command fails.
            if (mode == kTuneByFrequency && LoadText(IDS_SELECTED_BY_FREQUENCY) > 0)
                currentSite.SetBeacon(textBuffer);
            siteFrequency = currentSite.GetFrequency();
            siteMskRate = currentSite.GetMskRate() & 0xFF;
        }
        // No frequency or no rate is nothing to tune to; it is never sent.
        if (!(siteFrequency > 0.0) || siteMskRate == 0) return FALSE;
        request.automatic = false;
        request.frequency = siteFrequency;
        request.bitRate = siteMskRate;
        if (!session.SendTune(request)) return FALSE;
        std::lock_guard lock(stateLock);
        frequency = siteFrequency;
        signalToNoise = 0;
        signalStrength = 0;
        mskRate = siteMskRate;
    }
    NotifySiteChanged();
    return session.AwaitTune(request);
}

// Every tune, the release at stop too, ends with its acknowledgement; the
// settle time is only the longest it may take before the usual wait.
BOOL AwaitTuneAcknowledgement(kvCBeaconReaderThread& reader, DWORD /*statusInterval*/) {
    kvSReceivedSentence reply;
    if (reader.WaitForReply(kvEReceivedKind::kAcknowledgement, &reply, kTuneSettleMs)) return TRUE;
    return reader.WaitForAck();
}


BOOL kvCBeaconManager::PollStatus() {
    // The read fills its outputs only while the Status page is shown and the
    // port is open; otherwise the fields stay as they are, and a report that
    // came is only taken for the history (report_feed.h).
    if (!IsLinkOpen()) return FALSE;
    if (activePage != kStatusActive) {
        session.TakeSignalStatus();
        return FALSE;
    }
    LONG readStrength = 0;
    LONG readSignalToNoise = 0;
    double readFrequency = 0.0;
    LONG readMskRate = 0;
    const BOOL read = ReadSignalStatus(&readStrength, &readSignalToNoise, &readFrequency, &readMskRate);

    const LONG mode = tuneMode;
    bool siteChanged = false;
    bool lockGained = false;
    bool identify = false;
    {
        std::lock_guard lock(stateLock);
        // A failed read reports zeros, and they are kept as the receiver's state.
        signalStrength = readStrength;
        signalToNoise = readSignalToNoise;
        frequency = readFrequency;
        mskRate = readMskRate;
        if (!read) return FALSE;
        statusStale = FALSE;
        NoteReading();
        if (locked && !IsLock(signalToNoise)) {
            locked = FALSE;
            if (mode == kTuneAutomatic) {
                currentSite.SetFrequency(0.0);
                currentSite.SetMskRate(0);
            }
            siteChanged = true;
        } else if (IsLock(signalToNoise)) {
            lockGained = !locked;
            // In automatic mode a lock gained, or a held one that moved to
            // another frequency or rate, may be another station.
            if (mode == kTuneAutomatic && (lockGained || HasMovedOff(currentSite, frequency, mskRate))) {
                currentSite.SetFrequency(frequency);
                currentSite.SetMskRate(mskRate & 0xFF);
                identify = true;
            }
        }
    }

    if (identify && IdentifyStation(readFrequency, readMskRate)) siteChanged = true;
    if (lockGained) {
        std::lock_guard lock(stateLock);
        locked = TRUE;  // whether or not a station was identified
    }

    if (siteChanged) NotifySiteChanged();
    if (statusObserver) statusObserver->SignalStatusRead(PublishedStatusOf(*this));
    NotifyStatusChanged();
    return TRUE;
}

BOOL kvCBeaconManager::SelectSiteById(WORD stationId) { return SelectSite(catalogue.FindSiteById(stationId)); }

BOOL kvCBeaconManager::SelectSite(const kvCBeaconSite* site) {
    std::lock_guard lock(stateLock);
    stationHeard = FALSE;
    if (site) {
        currentSite.CopyFrom(*site);
        return TRUE;
    }
    currentSite.SetFrequency(0.0);
    currentSite.SetMskRate(0);
    currentSite.SetStationId(0);
    currentSite.SetSecondStationId(0);
    currentSite.SetCountry(L"");
    currentSite.SetRegion(L"");
    currentSite.SetBeacon(L"");
    return FALSE;
}
