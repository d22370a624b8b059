// Settings saved with an earlier release's catalogue, restored with today's:
// every station comes back as itself under its new names, and a station of a
// service that ended keeps its saved frequency and rate as no other station.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "app/beacon_manager.h"
#include "data/bundled_catalogue.h"
#include "platform/kernel/text.h"
#include "platform/storage/file.h"
#include "platform/storage/prefix.h"
#include "sites/catalogue_about.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/app/controller_test_support.h"

namespace {

// What release ac86a8b bundled, kept as it was (its hash is in
// data/earlier_catalogues.sha256).
const std::string kEarlierCatalogue = OSTREL_SOURCE_DIR "/tests/unit/app/catalogue_ac86a8b.csv";

// Asked only about sites of the earlier catalogue, so the names must match its spelling exactly.
bool OfEndedService(const kvCBeaconSite& site) {
    const std::wstring country = TextOf(site.GetCountry());
    return country == L"Canada" || country == L"Kingdom of Norway" || country == L"Puerto Rico";
}

// Replaces the whole list. A failed ASSERT_TRUE returns from this function only: the test goes on,
// with the list already cleared.
void Load(kvCSiteCatalogue& catalogue, const std::string& text) {
    catalogue.ClearSiteList();
    kvCFile file;
    ASSERT_TRUE(file.OpenMemory(text));
    catalogue.LoadSiteRecords(file, L"test");
}

}  // namespace

// Takes each earlier station through one round trip: saved while the earlier catalogue is loaded,
// read back while today's is.
TEST(EarlierCatalogue, EveryStationSavedWithItComesBackAsItselfOrAsItsFrequency) {
    TempPrefix prefix;
    InitTextLocale();
    std::setlocale(LC_CTYPE, "C.UTF-8");
    ASSERT_TRUE(EnsurePrefix(BundledCatalogue()));
    SetCarriedCatalogueAbout(BundledCatalogueAbout());
    const std::string earlier = ReadFileText(kEarlierCatalogue);
    const std::string now(BundledCatalogue());
    auto manager = std::make_unique<kvCBeaconManager>();

    // Today's catalogue keeps the earlier one's order, less the ended services.
    Load(manager->catalogue, now);
    // Held as values, because the next Load clears the list these sites come from.
    std::vector<SiteFields> today;
    for (const auto& site : manager->catalogue.allSites) today.push_back(FieldsOf(*site));

    Load(manager->catalogue, earlier);
    // The test's own copies, since the loop below reloads the catalogue twice for each station.
    std::vector<std::unique_ptr<kvCBeaconSite>> saved;
    for (const auto& site : manager->catalogue.allSites) {
        saved.push_back(std::make_unique<kvCBeaconSite>());
        saved.back()->CopyFrom(*site);
    }
    ASSERT_EQ(saved.size(), 244u);

    // same counts exact matches, while kept is the position in today of the next surviving
    // station. It advances even when a comparison fails, so one mismatch does not shift the rest.
    int same = 0, ended = 0, kept = 0;
    for (const auto& site : saved) {
        const SiteFields before = FieldsOf(*site);
        Load(manager->catalogue, earlier);
        {
            std::lock_guard lock(manager->stateLock);
            manager->currentSite.CopyFrom(*site);
        }
        manager->tuneMode = kTuneBySite;
        manager->SaveRegistrySettings();

        Load(manager->catalogue, now);
        // Drops the selection first, so that a site left from the save cannot pass for a restored
        // one.
        manager->SelectSite(nullptr);
        manager->GetRegistrySettings();
        const SiteFields after = FieldsOf(manager->currentSite);
        if (OfEndedService(*site)) {
            ++ended;
            EXPECT_EQ(after.frequency, before.frequency) << Describe(before);
            EXPECT_EQ(after.mskRate, before.mskRate) << Describe(before);
            // The mode was saved as kTuneBySite, so this shows that the restore itself changed it.
            EXPECT_EQ(manager->tuneMode, kTuneByFrequency) << Describe(before);
            for (const SiteFields& other : today)
                EXPECT_FALSE(other.beacon == after.beacon && other.country == after.country)
                    << Describe(before) << " came back as " << Describe(other);
        } else {
            ASSERT_LT(static_cast<std::size_t>(same + ended), saved.size());
            // Pairs by order: if the earlier list is A, B, C and B has ended, C is compared with
            // today's second entry.
            const SiteFields& match = today[static_cast<std::size_t>(kept++)];
            // Checks the pairing before the restored site is judged by it: names may differ
            // between the catalogues, but frequency, rate and station id may not.
            EXPECT_EQ(std::tie(match.frequency, match.mskRate, match.stationId),
                      std::tie(before.frequency, before.mskRate, before.stationId));
            EXPECT_EQ(after, match) << Describe(before) << "\ncame back as " << Describe(after);
            EXPECT_EQ(manager->tuneMode, kTuneBySite) << Describe(before);
            if (after == match) ++same;
        }
    }
    // 211 and 33 make up the 244 saved stations, so a single station restored wrongly or sorted
    // into the other branch shows here too.
    EXPECT_EQ(same, 211);
    EXPECT_EQ(ended, 33);
    EXPECT_NE(prefix.DebugLog().find("is no longer in the catalogue"), std::string::npos);
}
