#pragma once
// What is known of the bundled catalogue beside its sites (written by
// data/make_catalogue.py, compiled in): the day its facts were checked, the
// services left out because they ended, the countries' earlier names, and
// the names each station had in earlier releases.
#include <string>
#include <string_view>
#include <vector>

struct kvSSiteNames {
    std::wstring region;
    std::wstring country;
    std::wstring beacon;
};

struct kvSEndedService {
    std::wstring country;
    std::wstring station;  // empty: every station of the country
    std::wstring ended;    // YYYY-MM-DD
    int stations = 0;
    std::wstring source;
};

struct kvSCatalogueAbout {
    std::wstring checked;  // YYYY-MM-DD
    std::vector<kvSEndedService> ended;
    struct kvSAlias {
        std::wstring earlier;
        std::wstring now;
    };
    std::vector<kvSAlias> countryAliases;
    struct kvSRename {
        kvSSiteNames earlier;
        kvSSiteNames now;
    };
    std::vector<kvSRename> renames;

    // The country a name stands for now: an earlier name (any letter case or
    // marks) gives today's, any other name itself.
    std::wstring CountryNow(const std::wstring& name) const;
    // Today's names of a site saved under earlier ones (exactly as they were
    // written); nullptr when they did not change.
    const kvSSiteNames* RenamedSite(const wchar_t* region, const wchar_t* country, const wchar_t* beacon) const;
};

// The facts of the catalogue the program carries, set once at start before
// any thread reads them; empty until then.
void SetCarriedCatalogueAbout(std::string_view text);
const kvSCatalogueAbout& CarriedCatalogueAbout();

// Lines of tab-separated fields (see make_catalogue.py); a line it does not
// know is skipped.
kvSCatalogueAbout ParseCatalogueAbout(std::string_view text);
