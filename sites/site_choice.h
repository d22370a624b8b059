#pragma once
// Which catalogue site a station identifier means. Identifiers are reused
// around the world (the bundled catalogue has dozens named by two or more
// sites), so an identifier alone is not enough: the settings also keep the
// site's texts and frequency, and the receiver reports where it is locked.
//
// Both choices take every site entered under the identifier
// (kvCSiteCatalogue::FindSitesById) and fall back to the one entered last,
// which is what a lookup by identifier alone gives.
#include <string>

#include "platform/kernel/win_types.h"
#include "sites/catalogue_about.h"
#include "sites/site_catalogue.h"

// How far from a site's frequency a receiver still hears that site: a
// receiver reports to a tenth of a kHz, sites lie 0.5 kHz apart at the least.
inline constexpr double kHeardToleranceKHz = 0.25;

// A site's frequency as the settings keep it: kHz x 100, truncated toward
// zero (256.4 kHz is kept as 25639). A value that no DWORD holds, which only
// a broken site file or reply can give, is kept as 0.
DWORD HundredthsOfKilohertz(double kHz);

// What the settings kept of the current site besides its identifier.
struct kvSStoredSite {
    std::wstring region;
    std::wstring country;
    std::wstring beacon;
    DWORD hundredths = 0;  // "Frequency"
    LONG mskRate = 0;      // "MSK"
};

// The stored site as the catalogue names it now: texts saved under an
// earlier release's names (about.RenamedSite) become today's.
kvSStoredSite WithNamesOfNow(const kvSStoredSite& stored, const kvSCatalogueAbout& about);

// Whether site is at the stored frequency and rate: a site named by the
// stored identifier is the stored station only then (an identifier of an
// ended service may now be another station's).
bool IsAtStoredFrequency(const kvCBeaconSite& site, const kvSStoredSite& stored);

// The site with the stored texts, frequency and rate (a station saved without
// an identifier); none when the catalogue has no such site.
const kvCBeaconSite* FindStoredSiteByTexts(const kvCSiteCatalogue& catalogue, const kvSStoredSite& stored);

// The only site there is; else the one whose region, country and beacon name
// are the stored ones (their frequency breaking a tie); else the one whose
// frequency is the stored one; else the last. None when sites is empty.
const kvCBeaconSite* ChooseStoredSite(const kvCSiteList& sites, const kvSStoredSite& stored);

// The site heard at kHz (within 0.25 kHz, the nearest) and at that bit rate;
// else the last. None when sites is empty.
const kvCBeaconSite* ChooseHeardSite(const kvCSiteList& sites, double kHz, LONG bitRate);
