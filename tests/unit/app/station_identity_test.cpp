// Which station the current site is, with the bundled catalogue, whose
// station identifiers are reused around the world: every site saved and
// restored comes back as itself, and the receiver's reports name the site it
// is heard on.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "app/beacon_manager.h"
#include "data/bundled_catalogue.h"
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/app/controller_test_support.h"

namespace {

class BundledStations : public ::testing::Test {
protected:
    void SetUp() override {
        InitTextLocale();
        ASSERT_TRUE(EnsurePrefix(BundledCatalogue()));
        manager = std::make_unique<kvCBeaconManager>();
        ASSERT_TRUE(manager->LoadSiteList());
        ASSERT_EQ(manager->catalogue.allSites.size(), 211u);
    }

    TempPrefix prefix;
    std::unique_ptr<kvCBeaconManager> manager;
};

}  // namespace

TEST_F(BundledStations, EverySiteSavedAndRestoredComesBackAsItself) {
    int restored = 0;
    for (const auto& site : manager->catalogue.allSites) {
        const SiteFields saved = FieldsOf(*site);
        {
            std::lock_guard lock(manager->stateLock);
            manager->currentSite.CopyFrom(*site);
        }
        manager->SaveRegistrySettings();  // what OK does
        manager->SelectSite(nullptr);
        manager->GetRegistrySettings();   // what the next start does
        const SiteFields back = FieldsOf(manager->currentSite);
        EXPECT_EQ(back, saved) << Describe(saved) << "\ncame back as " << Describe(back);
        EXPECT_EQ(manager->frequency, saved.frequency);
        EXPECT_EQ(manager->mskRate, saved.mskRate);
        if (back == saved) ++restored;
    }
    EXPECT_EQ(restored, 211);
}
