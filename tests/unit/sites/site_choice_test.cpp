// Which site a shared station identifier means: the lookup that gives every
// site under an identifier, and the choices made from it, on small files and
// over the bundled catalogue.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sites/site_catalogue.h"
#include "sites/site_choice.h"
#include "tests/unit/sites/site_files.h"

namespace {

// Two sites share 440 as their first identifier and a third has it as its
// second; two sites of one country share a name.
constexpr char kSharedIds[] =
    "Africa,Egypt,Alexandria,200,284000,440,320\n"
    "Asia,India,Paradip,200,290000,440,121\n"
    "Europe,Russia,Shepelevskiy,100,298500,2,2\n"
    "Europe,Russia,Shepelevskiy,100,311000,5,440\n"
    "Europe,Norway,Utsira,100,300000,500,501\n";

// Keeps the order and any repeats of the list, so comparing with a vector checks both the file
// order and that no site is listed twice. A set would hide both.
std::vector<std::wstring> Names(const kvCSiteList& sites) {
    std::vector<std::wstring> names;
    for (const kvCBeaconSite* site : sites) names.push_back(site->GetBeacon());
    return names;
}

class SiteChoice : public ::testing::Test {
protected:
    // The file has to be in the prefix before LoadSiteList reads it. A failed load ends the test
    // here, before its body runs on an empty catalogue.
    void SetUp() override {
        PutFile(prefix, "MyDevice/DGPSSites.csv", kSharedIds);
        ASSERT_TRUE(catalogue.LoadSiteList());
    }

    // Adds the frequency in hundredths of a kilohertz to the name, since two sites are called
    // Shepelevskiy: 298500 in the file shows as 29850 and 311000 as 31100. A null site becomes
    // "(none)", so a case that expects no site compares like the others.
    std::wstring Beacon(const kvCBeaconSite* site) {
        if (!site) return L"(none)";
        return std::wstring(site->GetBeacon()) + L" " + std::to_wstring(HundredthsOfKilohertz(site->GetFrequency()));
    }

    TempPrefix prefix;
    kvCSiteCatalogue catalogue;
};

}  // namespace

TEST_F(SiteChoice, LookupByIdGivesEverySiteInFileOrderOnce) {
    EXPECT_EQ(Names(catalogue.FindSitesById(440)),
              (std::vector<std::wstring>{L"Alexandria", L"Paradip", L"Shepelevskiy"}));
    EXPECT_EQ(Names(catalogue.FindSitesById(2)), std::vector<std::wstring>{L"Shepelevskiy"})
        << "a site whose two identifiers are one is listed once";
    // The identifier is matched by its low 16 bits: 65536 + 501 = 66037, which leaves 501,
    // Utsira's second identifier.
    EXPECT_EQ(Names(catalogue.FindSitesById(65536 + 501)), std::vector<std::wstring>{L"Utsira"});
    EXPECT_TRUE(catalogue.FindSitesById(0).empty());
    EXPECT_TRUE(catalogue.FindSitesById(999).empty());
    // The single lookup keeps its answer: the site entered last.
    EXPECT_EQ(Beacon(catalogue.FindSiteById(440)), L"Shepelevskiy 31100");
    // Every site stays in the catalogue.
    EXPECT_EQ(catalogue.allSites.size(), 5u);
}

// The order of preference is all three texts, then the frequency, then the last site in the list.
// Under 440 that list is Alexandria, Paradip, Shepelevskiy, so a stored 31300, which fits none of
// them, ends at Shepelevskiy 31100. A list of one gives its site even when everything stored
// disagrees, and an empty list gives null.
TEST_F(SiteChoice, StoredSiteIsChosenByTextsThenFrequency) {
    struct Case {
        const char* legend;
        DWORD id;
        kvSStoredSite stored;
        const wchar_t* chosen;
    } cases[] = {
        {"texts", 440, {L"Africa", L"Egypt", L"Alexandria", 0}, L"Alexandria 28400"},
        {"texts over a frequency of another site", 440, {L"Africa", L"Egypt", L"Alexandria", 29000},
         L"Alexandria 28400"},
        {"texts of a site known by its second identifier", 440, {L"Europe", L"Russia", L"Shepelevskiy", 0},
         L"Shepelevskiy 31100"},
        {"frequency when no texts match", 440, {L"", L"", L"Automatic", 29000}, L"Paradip 29000"},
        {"texts are compared exactly", 440, {L"africa", L"Egypt", L"Alexandria", 0}, L"Shepelevskiy 31100"},
        {"nothing matches: the last", 440, {L"", L"", L"", 31300}, L"Shepelevskiy 31100"},
        {"one site: it, whatever was stored", 500, {L"Asia", L"India", L"Paradip", 29000}, L"Utsira 30000"},
        {"unknown identifier", 999, {L"Europe", L"Norway", L"Utsira", 30000}, L"(none)"},
        {"identifier 0", 0, {L"Europe", L"Norway", L"Utsira", 30000}, L"(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Beacon(ChooseStoredSite(catalogue.FindSitesById(c.id), c.stored)), c.chosen) << c.legend;
}

TEST_F(SiteChoice, TwoSitesOfOneNameAreToldApartByFrequency) {
    // Both Shepelevskiy sites under one list, as when they share an identifier.
    kvCSiteList both;
    // The list is built by hand because these two rows have no identifier in common (2 and 2
    // against 5 and 440), so no lookup would return both.
    for (const auto& site : catalogue.allSites)
        if (std::wstring(site->GetBeacon()) == L"Shepelevskiy") both.push_back(site);
    // With a single site the choice would return it whatever frequency was stored, and the loop
    // below would no longer test the frequency.
    ASSERT_EQ(both.size(), 2u);
    // 29850 belongs to the first of the two, so that pass cannot succeed by falling back to the
    // last.
    for (DWORD hundredths : {29850u, 31100u})
        EXPECT_EQ(Beacon(ChooseStoredSite(both, {L"Europe", L"Russia", L"Shepelevskiy", hundredths})),
                  L"Shepelevskiy " + std::to_wstring(hundredths));
}

TEST_F(SiteChoice, HeardSiteMatchesFrequencyWithinAQuarterKilohertzAndRate) {
    auto heard = [&](double kHz, LONG rate) {
        return Beacon(ChooseHeardSite(catalogue.FindSitesById(440), kHz, rate));
    };
    EXPECT_EQ(heard(284.0, 200), L"Alexandria 28400") << "exact";
    // The limit itself still matches. 0.25 has an exact binary form, so rounding does not blur
    // this edge.
    EXPECT_EQ(heard(284.25, 200), L"Alexandria 28400") << "a quarter kHz off";
    // 200 + 256 = 456, whose low 8 bits are 200 again. The frequency is 0.2 kHz below Paradip's
    // 290.0, within the limit.
    EXPECT_EQ(heard(289.8, 200 + 256), L"Paradip 29000") << "low 8 bits of the rate";
    EXPECT_EQ(heard(311.0, 100), L"Shepelevskiy 31100") << "second identifier";
    // No match: the last, as a lookup by identifier alone.
    EXPECT_EQ(heard(284.0, 100), L"Shepelevskiy 31100") << "rate does not match";
    EXPECT_EQ(heard(284.3, 200), L"Shepelevskiy 31100") << "too far off";
    EXPECT_EQ(heard(0.0, 0), L"Shepelevskiy 31100") << "nothing reported";
    // The fallback to the last site needs a list that has one; an empty list gives null.
    EXPECT_EQ(ChooseHeardSite(catalogue.FindSitesById(999), 284.0, 200), nullptr);
}

// Two sites under one identifier with the same frequency and rate would fail here, because the
// choice gets the same input for both and can return only one. A catalogue change that adds such a
// pair shows up in this test.
TEST(SiteChoiceBundled, EverySiteSharingAnIdentifierIsChosenByWhereItIsHeard) {
    TempPrefix prefix;
    kvCSiteCatalogue catalogue;
    ASSERT_TRUE(LoadBundledCatalogue(catalogue));
    int shared = 0;
    for (const auto& site : catalogue.allSites) {
        for (WORD id : {site->GetStationId(), site->GetSecondStationId()}) {
            const kvCSiteList& sites = catalogue.FindSitesById(id);
            // A list of one leaves nothing to choose.
            if (sites.size() < 2) continue;
            // Counts pairs of site and identifier, not sites: a site that shares both of its
            // identifiers adds two.
            ++shared;
            // Compares pointers, so the very same catalogue entry has to come back, not one with
            // equal texts.
            EXPECT_EQ(ChooseHeardSite(sites, site->GetFrequency(), site->GetMskRate()), site)
                << "station " << id << " heard at " << site->GetFrequency();
        }
    }
    // Keeps the loop from passing without having checked much.
    EXPECT_GT(shared, 100) << "sites that share an identifier with another";
    // Station 446 at 298.0 kHz and 200 bps, which was taken for Rameshwaram.
    const kvCBeaconSite* heard = ChooseHeardSite(catalogue.FindSitesById(446), 298.0, 200);
    ASSERT_NE(heard, nullptr);
    EXPECT_STREQ(heard->GetBeacon(), L"Ras Gharib");
}
