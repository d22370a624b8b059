/*
 * Matches catalogue sites against what the settings kept or what the receiver reports. The two
 * choosers only compare the candidates they are given and return a pointer from that list, so the
 * catalogue must outlive the result. Stored frequencies are compared as truncated hundredths, a
 * heard one by its distance in kHz.
 */
#include "sites/site_choice.h"

#include <cmath>
#include <limits>

namespace {

// A null site text equals an empty stored one; a view must not be built from a null pointer.
bool SameText(const wchar_t* siteText, const std::wstring& stored) {
    return (siteText ? std::wstring_view(siteText) : std::wstring_view()) == stored;
}

}  // namespace

DWORD HundredthsOfKilohertz(double kHz) {
    double hundredths = std::trunc(kHz * 100.0);
    // Written as a negation so that NaN, which fails both comparisons, gives 0 instead of reaching
    // the cast.
    if (!(hundredths >= 0.0 && hundredths <= static_cast<double>(std::numeric_limits<DWORD>::max()))) return 0;
    return static_cast<DWORD>(hundredths);
}

const kvCBeaconSite* ChooseStoredSite(const kvCSiteList& sites, const kvSStoredSite& stored) {
    // A lone site is returned with nothing compared; IsAtStoredFrequency is the separate check
    // that it is still the stored station.
    if (sites.size() == 1) return sites.front();
    // Texts count for more than the frequency; among equals the later wins.
    const kvCBeaconSite* best = nullptr;
    int bestScore = -1;
    for (const kvCBeaconSite* site : sites) {
        const bool texts = SameText(site->GetRegion(), stored.region) &&
                           SameText(site->GetCountry(), stored.country) && SameText(site->GetBeacon(), stored.beacon);
        const bool frequency = HundredthsOfKilohertz(site->GetFrequency()) == stored.hundredths;
        const int score = (texts ? 2 : 0) + (frequency ? 1 : 0);
        // Scores of 1, 2 and 2 pick the third site; when all are 0 the last one is left.
        if (score >= bestScore) {
            best = site;
            bestScore = score;
        }
    }
    return best;
}

const kvCBeaconSite* ChooseHeardSite(const kvCSiteList& sites, double kHz, LONG bitRate) {
    if (sites.empty()) return nullptr;
    const kvCBeaconSite* best = nullptr;
    double bestDistance = kHeardToleranceKHz;
    for (const kvCBeaconSite* site : sites) {
        const double distance = std::fabs(site->GetFrequency() - kHz);
        // Only the low byte of bitRate counts. Heard at 313.2 kHz, a site at 313.0 is within
        // tolerance and one at 313.5 is not.
        if (site->GetMskRate() == (bitRate & 0xFF) && distance <= bestDistance) {
            best = site;
            bestDistance = distance;
        }
    }
    return best ? best : sites.back();
}

kvSStoredSite WithNamesOfNow(const kvSStoredSite& stored, const kvSCatalogueAbout& about) {
    kvSStoredSite now = stored;
    if (const kvSSiteNames* names =
            about.RenamedSite(stored.region.c_str(), stored.country.c_str(), stored.beacon.c_str())) {
        now.region = names->region;
        now.country = names->country;
        now.beacon = names->beacon;
    }
    return now;
}

bool IsAtStoredFrequency(const kvCBeaconSite& site, const kvSStoredSite& stored) {
    return HundredthsOfKilohertz(site.GetFrequency()) == stored.hundredths &&
           (site.GetMskRate() & 0xFF) == (stored.mskRate & 0xFF);
}

const kvCBeaconSite* FindStoredSiteByTexts(const kvCSiteCatalogue& catalogue, const kvSStoredSite& stored) {
    // Unlike the choosers, this takes the first match in file order.
    for (const kvCBeaconSite* site : catalogue.allSites)
        if (SameText(site->GetRegion(), stored.region) && SameText(site->GetCountry(), stored.country) &&
            SameText(site->GetBeacon(), stored.beacon) && IsAtStoredFrequency(*site, stored))
            return site;
    return nullptr;
}
