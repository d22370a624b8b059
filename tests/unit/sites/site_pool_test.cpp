// The pool and the text store size their first block to what they are told
// to expect, and go on in more blocks when more comes than expected.
#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>

#include "sites/site_fields.h"
#include "sites/site_pool.h"
#include "sites/site_text_store.h"

TEST(SitePool, MoreSitesThanExpectedGoOnInNewBlocks) {
    kvCSitePool pool;
    pool.Expect(2);
    std::set<kvCBeaconSite*> made;
    for (int i = 0; i < 5000; ++i) {
        kvCBeaconSite* site = pool.New();
        ASSERT_NE(site, nullptr);
        site->SetStationId(static_cast<DWORD>(i));
        made.insert(site);
    }
    EXPECT_EQ(made.size(), 5000u);
    pool.Clear();
    pool.Expect(1);
    EXPECT_NE(pool.New(), nullptr);
}

TEST(SiteTextStore, MoreTextThanExpectedGoesOnInNewBlocks) {
    kvCSiteTextStore texts;
    texts.Expect(1);
    const std::string field(200, 'x');
    std::set<const wchar_t*> stored;
    for (int i = 0; i < 100; ++i) {
        const wchar_t* text = texts.Add((field + std::to_string(i)).c_str());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::wcslen(text), field.size() + std::to_string(i).size());
        stored.insert(text);
    }
    EXPECT_EQ(stored.size(), 100u);
}
