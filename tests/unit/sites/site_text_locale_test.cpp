// Site files are UTF-8 whatever LC_CTYPE says: under the "C" locale an
// accented letter is one character (which a terminal that cannot show it
// shows as one "?"), and a byte that is not UTF-8 is its Latin-1 character.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "sites/site_catalogue.h"
#include "tests/unit/sites/site_files.h"
#include "tui/screen_grid.h"

TEST(SiteText, SiteFilesReadAsUtf8UnderTheCLocale) {
    TempPrefix prefix;
    ASSERT_TRUE(std::setlocale(LC_ALL, "C"));
    PutFile(prefix, "MyDevice/DGPSSites.csv",
            "Europe,Norway,Troms\xc3\xb8,100,298500,1,2\r\n"
            "Europe,Norway,Bod\xf8,100,298500,3,4\r\n"
            "Europe,Germany,Gro\xce\xb2 Mohrdorf,100,298500,5,6\r\n");
    kvCSiteCatalogue catalogue;
    ASSERT_TRUE(catalogue.LoadSiteList());
    ASSERT_EQ(catalogue.allSites.size(), 3u);
    EXPECT_EQ(std::wstring(catalogue.allSites[0]->GetBeacon()), L"Troms\u00f8");
    EXPECT_EQ(std::wstring(catalogue.allSites[1]->GetBeacon()), L"Bod\u00f8") << "not UTF-8: Latin-1";
    EXPECT_EQ(std::wstring(catalogue.allSites[2]->GetBeacon()), L"Gro\u03b2 Mohrdorf");
    std::wstring shown;
    for (const wchar_t* at = catalogue.allSites[0]->GetBeacon(); *at; ++at) shown += AsciiFallback(*at);
    EXPECT_EQ(shown, L"Troms?") << "one '?' for the letter a C terminal cannot show";
}
