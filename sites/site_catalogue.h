#pragma once
// The catalogue of beacon sites loaded from DGPSSites.csv, indexed in file
// order, by station identifier, and by region and country. The controller
// owns one; it is filled once at start and emptied at stop.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/window/win_api.h"
#include "sites/beacon_site.h"

using kvCSiteList = std::vector<kvCBeaconSite*>;  // points into allSites
using CountryMap = std::unordered_map<std::wstring, std::unique_ptr<kvCSiteList>>;

class kvCSiteCatalogue {
public:
    kvCSiteCatalogue();
    ~kvCSiteCatalogue();

    // Where the "could not open" message box takes its text and caption from.
    void SetMessageContext(HINSTANCE instance, const wchar_t* const* caption);

    BOOL LoadSiteList();
    BOOL FindSiteFile(const wchar_t* directory);
    BOOL LoadBeaconListFile(const wchar_t* path);
    void AddSite(kvCBeaconSite* site);  // takes ownership
    void ClearSiteList();
    // The site entered last under the low 16 bits of id; none for 0.
    kvCBeaconSite* FindSiteById(DWORD id) const;

    std::vector<std::unique_ptr<kvCBeaconSite>> allSites;
    std::unordered_map<WORD, kvCBeaconSite*> sitesById;
    std::unordered_map<std::wstring, std::unique_ptr<CountryMap>> sitesByRegion;

private:
    HINSTANCE instance = nullptr;
    const wchar_t* const* caption = nullptr;
};
