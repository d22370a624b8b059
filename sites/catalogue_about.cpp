/*
 * Reads the tab-separated facts about the catalogue and answers name questions from them.
 * ParseCatalogueAbout cuts the text into lines and TabFields each line into fields, the first of
 * which picks where the rest goes. CountryNow and RenamedSite search the resulting lists in file
 * order, so the first match wins. One parsed copy is shared and has no lock.
 */
#include "sites/catalogue_about.h"

#include <cwchar>

#include "platform/kernel/name_fold.h"
#include "platform/kernel/text.h"

namespace {

// An empty line still gives one empty field, so the caller may take front(); two tabs in a row
// give an empty field between them.
std::vector<std::wstring> TabFields(std::string_view line) {
    std::vector<std::wstring> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(Utf8ToWide(line.substr(0, tab)));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

// A null text matches nothing, not even an empty name.
bool Same(const wchar_t* text, const std::wstring& name) { return text && name == text; }

kvSCatalogueAbout carriedAbout;

}  // namespace

kvSCatalogueAbout ParseCatalogueAbout(std::string_view text) {
    kvSCatalogueAbout about;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::vector<std::wstring> fields = TabFields(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::wstring& kind = fields.front();
        if (kind == L"checked" && fields.size() >= 2) {
            about.checked = fields[1];
        } else if (kind == L"ended" && fields.size() >= 6) {
            about.ended.push_back({fields[1], fields[2], fields[3], static_cast<int>(std::wcstol(fields[4].c_str(), nullptr, 10)),
                                   fields[5]});
        } else if (kind == L"alias" && fields.size() >= 3) {
            about.countryAliases.push_back({fields[1], fields[2]});
        } else if (kind == L"rename" && fields.size() >= 7) {
            about.renames.push_back({{fields[1], fields[2], fields[3]}, {fields[4], fields[5], fields[6]}});
        }
    }
    return about;
}

// One step only: with A to B and B to C listed, A gives B.
std::wstring kvSCatalogueAbout::CountryNow(const std::wstring& name) const {
    const std::wstring folded = FoldName(name);
    for (const kvSAlias& alias : countryAliases)
        if (FoldName(alias.earlier) == folded) return alias.now;
    return name;
}

// The result points into renames and lasts only while that list is unchanged.
const kvSSiteNames* kvSCatalogueAbout::RenamedSite(const wchar_t* region, const wchar_t* country,
                                                   const wchar_t* beacon) const {
    for (const kvSRename& rename : renames)
        if (Same(region, rename.earlier.region) && Same(country, rename.earlier.country) &&
            Same(beacon, rename.earlier.beacon))
            return &rename.now;
    return nullptr;
}

// Replaces the whole object, which invalidates pointers RenamedSite returned from it.
void SetCarriedCatalogueAbout(std::string_view text) { carriedAbout = ParseCatalogueAbout(text); }

const kvSCatalogueAbout& CarriedCatalogueAbout() { return carriedAbout; }
