// Which station the current site is: chosen among the catalogue sites that
// share a station identifier (site_choice.h), when the settings are restored
// and when the receiver, searching by itself, reports the station it locked.
#include <mutex>

#include "app/beacon_manager.h"
#include "sites/site_choice.h"

// The stored texts are read through the map of earlier names, so a station
// saved with an earlier release's catalogue comes back as itself. A site is
// the stored station only at the stored frequency and rate: an identifier
// of a service that ended may now be another station's.
BOOL kvCBeaconManager::SelectStoredSite(WORD stationId, const kvSStoredSite& saved) {
    const kvSStoredSite stored = WithNamesOfNow(saved, CarriedCatalogueAbout());
    kvCSiteList candidates;
    for (kvCBeaconSite* site : catalogue.FindSitesById(stationId))
        if (IsAtStoredFrequency(*site, stored)) candidates.push_back(site);
    if (!candidates.empty()) return SelectSite(ChooseStoredSite(candidates, stored));
    return SelectSite(FindStoredSiteByTexts(catalogue, stored));
}

BOOL kvCBeaconManager::SelectHeardSite(WORD stationId, double kHz, LONG bitRate) {
    return SelectSite(ChooseHeardSite(catalogue.FindSitesById(stationId), kHz, bitRate));
}

BOOL kvCBeaconManager::IdentifyStation(double lockedKHz, LONG lockedRate) {
    if (!session.RequestFullStatus()) return FALSE;
    LONG fullStrength = 0;
    LONG fullSignalToNoise = 0;
    double fullFrequency = 0.0;
    LONG fullMskRate = 0;
    LONG stationId = 0;
    ReadFullStatus(&fullStrength, &fullSignalToNoise, &fullFrequency, &fullMskRate, &stationId);
    if (stationId == 0) return FALSE;
    std::lock_guard lock(stateLock);
    // The catalogue names the station; the receiver says where it is heard,
    // in the full status or, lacking that, in the status it locked with.
    const bool full = fullFrequency > 0.0 && fullMskRate != 0;
    stationHeard = SelectHeardSite(static_cast<WORD>(stationId & 0xFFFF), full ? fullFrequency : lockedKHz,
                                   full ? fullMskRate : lockedRate);
    mskRate = fullMskRate;
    frequency = fullFrequency;
    currentSite.SetFrequency(frequency);
    currentSite.SetMskRate(mskRate & 0xFF);
    signalStrength = fullStrength;
    signalToNoise = fullSignalToNoise;
    return TRUE;
}
