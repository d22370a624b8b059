#pragma once
// The catalogue of beacon sites loaded from DGPSSites.csv, indexed in file
// order, by station identifier, and by region and country. The controller
// owns one; it is filled once at start and emptied at stop, outside the
// lifetime of the worker threads, which only read it (no lock).
//
// Ownership: the catalogue owns the records (the sites of a file in its
// pool, a site given to AddSite on its own); allSites, sitesById and the
// country lists point at them. Station identifiers are reused around the world, so
// sitesById keeps every site entered under an identifier, in file order. sitesByRegion owns its CountryMaps, a CountryMap its lists.
// Names are compared exactly (letter case counts).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/kernel/win_types.h"
#include "sites/beacon_site.h"
#include "sites/site_pool.h"
#include "sites/site_text_store.h"
#include "sites/user_messages.h"

class kvCFile;

// Name keys hash as views, so a lookup by a record's text makes no copy.
struct kvSNameHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view name) const noexcept { return std::hash<std::wstring_view>{}(name); }
};
template <typename Value>
using kvCNameMap = std::unordered_map<std::wstring, Value, kvSNameHash, std::equal_to<>>;

using kvCSiteList = std::vector<kvCBeaconSite*>;  // points at the catalogue's sites
using CountryMap = kvCNameMap<std::unique_ptr<kvCSiteList>>;

class kvCSiteCatalogue {
public:
    kvCSiteCatalogue();
    ~kvCSiteCatalogue();
    kvCSiteCatalogue(const kvCSiteCatalogue&) = delete;
    kvCSiteCatalogue& operator=(const kvCSiteCatalogue&) = delete;

    // Where the "could not open" message box is shown, with text
    // IDS_SITE_FILE_OPEN_FAILED of messages, and *caption at the time the box
    // is shown (the controller loads its caption after this call). Without
    // messages only the debug line says so.
    void SetMessageContext(kvIUserMessages* messages, const wchar_t* const* caption);

    // The catalogue the program carries, loaded when neither folder has a
    // site file with a site in it. Set once at start; text must outlive
    // every catalogue.
    static void SetBundledSiteFile(std::string_view text);
    // Searches "\MyDevice", then "\Windows", then takes the bundled site
    // file; TRUE when one was loaded. A site file with no site in it, or one
    // that cannot be read, is passed over (in passedOver, with a debug line).
    BOOL LoadSiteList();
    // What LoadSiteList would load (the same search, passedOver and counts),
    // each site handed to visit as it is read and then forgotten: the
    // catalogue stays empty, and memory does not grow with the file. The
    // site and its texts are valid during the call only.
    using kvCSiteVisitor = std::function<void(const kvCBeaconSite&)>;
    BOOL VisitSiteList(const kvCSiteVisitor& visit);
    // Depth first, in enumeration order; symbolic links to directories are
    // not followed. Non-zero when the site file was found and loaded.
    BOOL FindSiteFile(const wchar_t* directory);
    // TRUE when the file was opened and read (also when reading stopped early).
    BOOL LoadBeaconListFile(const wchar_t* path);
    // The records of a file opened already (the bundled catalogue in memory,
    // say); path names it in the debug output. Closes the file.
    BOOL LoadSiteRecords(kvCFile& file, const wchar_t* path);
    void AddSite(kvCBeaconSite* site);  // takes ownership; nullptr is ignored
    void ClearSiteList();
    // The site entered last under the low 16 bits of id; none for 0.
    kvCBeaconSite* FindSiteById(DWORD id) const;
    // Every site with the low 16 bits of id as its station identifier or its
    // second one, in file order, each once; empty for 0 and for an unknown id.
    // The list lives until ClearSiteList.
    const kvCSiteList& FindSitesById(DWORD id) const;

    struct kvSPassedOver {
        std::wstring path;
        const wchar_t* reason;
    };
    std::vector<kvSPassedOver> passedOver;  // by the last LoadSiteList
    std::wstring loadedPath;                // the file it loaded; empty: none
    std::size_t loadedRecords = 0;          // non-empty lines of the files loaded
    std::size_t loadedSites = 0;            // of which were sites
    static constexpr wchar_t kBundledPath[] = L"(bundled) DGPSSites.csv";

    std::vector<kvCBeaconSite*> allSites;  // file order
    std::unordered_map<WORD, kvCSiteList> sitesById;
    kvCNameMap<std::unique_ptr<CountryMap>> sitesByRegion;

private:
    void ReportOpenFailure(const wchar_t* path);
    void RecordPassedOver(const wchar_t* path, const wchar_t* reason);
    struct kvSSitePlace {
        const wchar_t* region;
        const wchar_t* country;
        kvCSiteList* sites;  // nullptr: no memory for the list
    };
    using kvCPlaceCache = std::unordered_map<std::string, kvSSitePlace, kvSBytesHash, std::equal_to<>>;
    struct kvSLoadCaches {
        kvCPlaceCache places;
        std::vector<kvCSiteList*> idLists;  // by identifier, once one is seen
        bool idTable = false;  // idLists is used: the file is big enough to repay its 64K entries
    };
    // TRUE when the fields made a site.
    bool AddRecord(const struct kvSSiteFields& fields, kvSLoadCaches& caches);
    bool VisitRecord(const struct kvSSiteFields& fields);
    void ReserveForFile(std::uint64_t bytes);
    kvCSiteList* RegionList(std::wstring_view region, std::wstring_view country);
    void AddToIdIndex(WORD id, kvCBeaconSite* site, std::vector<kvCSiteList*>* lists = nullptr);
    void AddToRegionIndex(kvCBeaconSite* site);


    kvCSitePool pool;                                        // the sites of files
    std::vector<std::unique_ptr<kvCBeaconSite>> givenSites;  // AddSite's
    kvCSiteTextStore texts;                                  // what the pool's sites' texts point into
    kvIUserMessages* messages = nullptr;
    const wchar_t* const* caption = nullptr;
    const kvCSiteVisitor* visitor = nullptr;  // set during VisitSiteList
};
