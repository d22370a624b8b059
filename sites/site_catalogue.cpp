// The site catalogue: finding DGPSSites.csv on the device and indexing its
// sites.
//
// The search is depth first over device paths, in the platform's enumeration
// order (sorted by name, see find_files.h), and ends at the first entry named
// like the site file in any letter case, whether it is a file or not. Paths
// are built in one buffer of MAX_PATH characters per level and never beyond
// it: an entry whose path would not fit is skipped and said so in the debug
// output. Symbolic links to directories are not followed, so a link loop or a
// link out of the prefix cannot make the search endless or leave the device.
//
// Loading stays linear in the number of lines: every index is a hash map or a
// vector; the bucket count below is only where the maps start. Records are
// split off the file's buffer (site_fields.h) and their texts go to one
// store (site_text_store.h): a site costs one heap block, not four.
#include "sites/site_catalogue.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>
#include <string_view>

#include "platform/kernel/debug_output.h"
#include "platform/kernel/text.h"
#include "platform/storage/file.h"
#include "platform/storage/find_files.h"
#include "res/resource_ids.h"
#include "sites/site_fields.h"

namespace {

constexpr std::size_t kInitialBuckets = 17;
constexpr wchar_t kSiteFileName[] = L"DGPSSites.csv";
constexpr wchar_t kAllEntries[] = L"*.*";
constexpr const wchar_t* kSearchRoots[] = {L"\\MyDevice", L"\\Windows"};
constexpr wchar_t kOpenFailedText[] = L"Could not open Beacon Site file.";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Ends a file search however the scope is left.
class kvCFindGuard {
public:
    explicit kvCFindGuard(HANDLE search) : search(search) {}
    ~kvCFindGuard() { FindClose(search); }
    kvCFindGuard(const kvCFindGuard&) = delete;
    kvCFindGuard& operator=(const kvCFindGuard&) = delete;

private:
    HANDLE search;
};

std::string_view bundledSiteFile;

constexpr int kMskRateField = 3;

// A record without an MSK rate is no site.
bool IsSiteRecord(const kvSSiteFields& fields) {
    return fields.stored > kMskRateField && (BytesToLong(fields.Text(kMskRateField)) & 0xFF) != 0;
}

void SetNumberFields(kvCBeaconSite& site, const kvSSiteFields& fields) {
    for (int index = kMskRateField; index < fields.stored; ++index) site.SetField(index, fields.Text(index));
}

void ReportTooLong(const wchar_t* head, const wchar_t* tail) {
    NKDbgPrintfW(L"[DGPS] FindSiteFile: path too long, skipped %s%s\n\r", head, tail);
}

}  // namespace

kvCSiteCatalogue::kvCSiteCatalogue() : sitesById(kInitialBuckets), sitesByRegion(kInitialBuckets) {}

kvCSiteCatalogue::~kvCSiteCatalogue() { ClearSiteList(); }

void kvCSiteCatalogue::SetMessageContext(kvIUserMessages* userMessages, const wchar_t* const* messageCaption) {
    messages = userMessages;
    caption = messageCaption;
}

void kvCSiteCatalogue::SetBundledSiteFile(std::string_view text) { bundledSiteFile = text; }

BOOL kvCSiteCatalogue::LoadSiteList() {
    passedOver.clear();
    loadedPath.clear();
    for (const wchar_t* root : kSearchRoots)
        if (FindSiteFile(root)) return TRUE;
    const wchar_t* what = passedOver.empty() ? L"file not found" : L"no usable site file";
    if (bundledSiteFile.empty()) {
        NKDbgPrintfW(L"[DGPS] LoadSiteList: %s in %s or %s\n\r", what, kSearchRoots[0], kSearchRoots[1]);
        return FALSE;
    }
    NKDbgPrintfW(L"[DGPS] LoadSiteList: %s in %s or %s, loading the bundled catalogue\n\r", what, kSearchRoots[0],
                 kSearchRoots[1]);
    kvCFile file;
    return file.OpenMemory(bundledSiteFile) && LoadSiteRecords(file, kBundledPath);
}

BOOL kvCSiteCatalogue::VisitSiteList(const kvCSiteVisitor& visit) {
    visitor = &visit;
    BOOL loaded = FALSE;
    try {
        loaded = LoadSiteList();
    } catch (...) {
        visitor = nullptr;
        throw;
    }
    visitor = nullptr;
    return loaded;
}

BOOL kvCSiteCatalogue::FindSiteFile(const wchar_t* directory) {
    if (!directory) return 0;
    wchar_t path[MAX_PATH];
    std::size_t prefixLength = std::wcslen(directory);
    bool addSeparator = prefixLength == 0 || directory[prefixLength - 1] != L'\\';
    if (prefixLength + (addSeparator ? 1 : 0) + std::size(kAllEntries) > std::size(path)) {
        ReportTooLong(directory, addSeparator ? L"\\" : L"");
        return 0;
    }
    std::wmemcpy(path, directory, prefixLength);
    if (addSeparator) path[prefixLength++] = L'\\';
    std::wmemcpy(path + prefixLength, kAllEntries, std::size(kAllEntries));

    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    kvCFindGuard guard(search);
    do {
        path[prefixLength] = L'\0';
        const std::size_t nameLength = std::wcslen(found.cFileName);
        if (prefixLength + nameLength + 1 > std::size(path)) {
            ReportTooLong(path, found.cFileName);
            continue;
        }
        std::wmemcpy(path + prefixLength, found.cFileName, nameLength + 1);
        if (CompareWideNoCase(found.cFileName, kSiteFileName) == 0) {
            // A site file with no site in it does not end the search: the
            // next one found (the bundled one, say) serves instead.
            const BOOL loaded = LoadBeaconListFile(path);
            if (!loaded || loadedSites > 0) return loaded;
            NKDbgPrintfW(L"[DGPS] FindSiteFile: no site in %s, searching on\n\r", path);
            RecordPassedOver(path, L"no site in it");
            continue;
        }
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            NKDbgPrintfW(L"[DGPS] FindSiteFile: not following link %s\n\r", path);
            continue;
        }
        if (BOOL loaded = FindSiteFile(path)) return loaded;
    } while (FindNextFileW(search, &found));
    return 0;
}

void kvCSiteCatalogue::RecordPassedOver(const wchar_t* path, const wchar_t* reason) {
    try {
        passedOver.push_back({path, reason});
    } catch (const std::bad_alloc&) {
    }
}

void kvCSiteCatalogue::ReportOpenFailure(const wchar_t* path) {
    NKDbgPrintfW(L"[DGPS] LoadBeaconListFile: failed to load %s\n\r", path);
    RecordPassedOver(path, L"cannot be read");
    if (!messages) return;
    wchar_t text[256];
    if (messages->LoadText(IDS_SITE_FILE_OPEN_FAILED, text, static_cast<int>(std::size(text))) == 0)
        std::wmemcpy(text, kOpenFailedText, std::size(kOpenFailedText));
    const wchar_t* title = caption && *caption ? *caption : L"";
    messages->ShowMessage(text, title);
}

BOOL kvCSiteCatalogue::LoadBeaconListFile(const wchar_t* path) {
    if (!path) path = L"";
    kvCFile file;
    if (!file.Open(path)) {
        ReportOpenFailure(path);
        return FALSE;
    }
    return LoadSiteRecords(file, path);
}

BOOL kvCSiteCatalogue::LoadSiteRecords(kvCFile& file, const wchar_t* path) {
    file.SkipIfNext(kUtf8ByteOrderMark);  // saved so by some editors; not part of the first region
    if (!visitor) ReserveForFile(file.Size());
    kvSSiteFields fields;
    kvSLoadCaches caches;
    constexpr std::uint64_t kIdTableFileBytes = 64 * 1024;  // some 1,500 lines
    caches.idTable = file.Size() >= kIdTableFileBytes;
    BOOL more = TRUE;
    std::size_t records = 0;
    std::size_t sites = 0;
    while (more) {
        more = ReadSiteFields(file, fields);
        if (fields.stored > 1 || (fields.stored == 1 && fields.length[0] > 0)) ++records;
        if (visitor ? VisitRecord(fields) : AddRecord(fields, caches)) ++sites;
    }
    try {
        loadedPath = path;
    } catch (const std::bad_alloc&) {
    }
    loadedRecords = records;
    loadedSites = sites;
    // ReadRecord stops early only at an over-long field; say where it stopped.
    unsigned char next = 0;
    if (file.Read(&next, 1) != 0)
        NKDbgPrintfW(L"[DGPS] LoadBeaconListFile: field of 256 bytes or more after %u sites, rest of %s ignored\n\r",
                     static_cast<unsigned>(sites), path);
    file.Close();
    NKDbgPrintfW(L"[DGPS] LoadBeaconListFile: loaded %s\n\r", path);
    return TRUE;
}

// Room in allSites for a file of typical lines, so the list does not grow
// (and copy itself) a dozen times on the way, and first blocks of the pool
// and the text store for what the file can hold at most (a site takes four
// bytes or more, its texts no more characters than bytes plus terminators);
// only hints.
void kvCSiteCatalogue::ReserveForFile(std::uint64_t bytes) {
    constexpr std::uint64_t kTypicalLineBytes = 32;  // the bundled catalogue's are 40 to 60
    constexpr std::uint64_t kMostReserved = 1'000'000;
    constexpr std::uint64_t kLeastSiteBytes = 4;  // ",,,1"
    constexpr std::uint64_t kMostHinted = std::uint64_t{1} << 30;
    const std::uint64_t hinted = std::min(bytes, kMostHinted);
    pool.Expect(static_cast<std::size_t>(hinted / kLeastSiteBytes + 1));
    texts.Expect(static_cast<std::size_t>(2 * hinted + kSiteFieldBytes));
    try {
        allSites.reserve(allSites.size() + static_cast<std::size_t>(std::min(bytes / kTypicalLineBytes, kMostReserved)));
    } catch (const std::bad_alloc&) {
    }
}

// The site that ReadRecord would make of the fields, its texts in the
// store. The caches remember, per
// region and country as the file spells them, their stored names and list
// (one lookup of them instead of four), and each identifier's list.
bool kvCSiteCatalogue::AddRecord(const kvSSiteFields& fields, kvSLoadCaches& caches) {
    kvCPlaceCache& places = caches.places;
    if (!IsSiteRecord(fields)) return false;
    kvCBeaconSite* site = pool.New();
    if (!site) return false;
    SetNumberFields(*site, fields);

    char key[2 * kSiteFieldBytes];
    const std::string_view region = fields.View(0);
    const std::string_view country = fields.View(1);
    std::memcpy(key, region.data(), region.size());
    key[region.size()] = ',';  // no field holds one
    std::memcpy(key + region.size() + 1, country.data(), country.size());
    const std::string_view place(key, region.size() + 1 + country.size());
    auto found = places.find(place);
    if (found == places.end()) {
        const wchar_t* regionText = texts.Add(fields.Text(0));
        const wchar_t* countryText = texts.Add(fields.Text(1));
        kvCSiteList* list = RegionList(regionText ? regionText : L"", countryText ? countryText : L"");
        found = places.emplace(std::string(place), kvSSitePlace{regionText, countryText, list}).first;
    }
    site->BorrowTexts(found->second.region, found->second.country, texts.Add(fields.Text(2)));
    allSites.push_back(site);
    std::vector<kvCSiteList*>* idLists = caches.idTable ? &caches.idLists : nullptr;
    AddToIdIndex(site->GetStationId(), site, idLists);
    if (site->GetSecondStationId() != site->GetStationId()) AddToIdIndex(site->GetSecondStationId(), site, idLists);
    if (kvCSiteList* list = found->second.sites) {
        try {
            list->push_back(site);
        } catch (const std::bad_alloc&) {
        }
    }
    return true;
}

// The site AddRecord would make, on the stack and with texts of its own
// buffers, handed to the visitor.
bool kvCSiteCatalogue::VisitRecord(const kvSSiteFields& fields) {
    if (!IsSiteRecord(fields)) return false;
    kvCBeaconSite site;
    SetNumberFields(site, fields);
    wchar_t region[kSiteFieldBytes];
    wchar_t country[kSiteFieldBytes];
    wchar_t beacon[kSiteFieldBytes];
    SiteFieldToWide(fields.Text(0), region);
    SiteFieldToWide(fields.Text(1), country);
    SiteFieldToWide(fields.Text(2), beacon);
    site.BorrowTexts(region, country, beacon);
    (*visitor)(site);
    return true;
}

void kvCSiteCatalogue::AddSite(kvCBeaconSite* site) {
    if (!site) return;
    std::unique_ptr<kvCBeaconSite> owned(site);
    givenSites.push_back(std::move(owned));
    allSites.push_back(site);
    AddToIdIndex(site->GetStationId(), site);
    if (site->GetSecondStationId() != site->GetStationId()) AddToIdIndex(site->GetSecondStationId(), site);
    AddToRegionIndex(site);
}

// Identifier 0 is never looked up, so no site is entered under it. Without
// memory for the entry the site is found by its other identifier only.
// lists, when given, keeps each identifier's list for the rest of a load, so
// it is looked up once (the map's lists stay where they are as it grows).
void kvCSiteCatalogue::AddToIdIndex(WORD id, kvCBeaconSite* site, std::vector<kvCSiteList*>* lists) {
    if (id == 0) return;
    try {
        if (lists && lists->empty()) lists->resize(std::size_t{0xFFFF} + 1);
        kvCSiteList* list = lists ? (*lists)[id] : nullptr;
        if (!list) list = &sitesById[id];
        if (lists) (*lists)[id] = list;
        list->push_back(site);
    } catch (const std::bad_alloc&) {
    }
}

// Without memory for a new map or list the site stays in allSites and
// sitesById only.
void kvCSiteCatalogue::AddToRegionIndex(kvCBeaconSite* site) {
    const std::wstring_view region = site->GetRegion() ? site->GetRegion() : L"";
    const std::wstring_view country = site->GetCountry() ? site->GetCountry() : L"";
    kvCSiteList* list = RegionList(region, country);
    if (!list) return;
    try {
        list->push_back(site);
    } catch (const std::bad_alloc&) {
    }
}

// The list of a region's country, made when it is new; nullptr without
// memory for it.
kvCSiteList* kvCSiteCatalogue::RegionList(std::wstring_view region, std::wstring_view country) {
    try {
        auto regionAt = sitesByRegion.find(region);
        if (regionAt == sitesByRegion.end())
            regionAt = sitesByRegion.emplace(region, std::make_unique<CountryMap>(kInitialBuckets)).first;
        CountryMap& countries = *regionAt->second;
        auto countryAt = countries.find(country);
        if (countryAt == countries.end())
            countryAt = countries.emplace(country, std::make_unique<kvCSiteList>()).first;
        return countryAt->second.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void kvCSiteCatalogue::ClearSiteList() {
    // The indices that point into allSites go before the records do.
    sitesById.clear();
    sitesByRegion.clear();
    allSites.clear();
    givenSites.clear();
    pool.Clear();
    texts.Clear();
}

kvCBeaconSite* kvCSiteCatalogue::FindSiteById(DWORD id) const {
    const kvCSiteList& sites = FindSitesById(id);
    return sites.empty() ? nullptr : sites.back();
}

const kvCSiteList& kvCSiteCatalogue::FindSitesById(DWORD id) const {
    static const kvCSiteList none;
    const WORD key = static_cast<WORD>(id & 0xFFFF);
    if (key == 0) return none;
    auto found = sitesById.find(key);
    return found == sitesById.end() ? none : found->second;
}
