// The search for the site file ends at the catalogue the program carries:
// files with no site in them are passed over, each said.
#include <gtest/gtest.h>

#include "tests/unit/sites/site_files.h"

namespace {

constexpr char kBundled[] = "Europe,Germany,Helgoland,100,298500,762,492\nEurope,Germany,Zeven,100,308000,763,493\n";

// The bundled text is process-wide; each test sets it and leaves none behind.
struct BundledFile {
    // Has to be constructed before LoadSiteList is called, since the bundled text is what that
    // call falls back to. The destructor clears it even when an ASSERT leaves the test early.
    BundledFile() { kvCSiteCatalogue::SetBundledSiteFile(kBundled); }
    ~BundledFile() { kvCSiteCatalogue::SetBundledSiteFile({}); }
};

}  // namespace

TEST(BundledFallback, FilesWithNoSiteArePassedOverToTheBundledOne) {
    UseUtf8Locale();
    const struct {
        const char* legend;
        // An empty string is not the same as nullptr here: it creates a file of no bytes, which is
        // found and passed over.
        const char* myDevice;  // nullptr: no file
        const char* windows;
        std::size_t passedOver;
    } cases[] = {
        {"no file at all", nullptr, nullptr, 0},
        {"garbage in Windows", nullptr, "\x01\x02 garbage\nno,site\n", 1},
        {"empty in both", "", "", 2},
    };
    for (const auto& c : cases) {
        // A new prefix on each pass keeps the files of one case out of the search of the next.
        TempPrefix prefix;
        BundledFile bundled;
        if (c.myDevice) PutFile(prefix, "MyDevice/DGPSSites.csv", c.myDevice);
        if (c.windows) PutFile(prefix, "Windows/DGPSSites.csv", c.windows);
        kvCSiteCatalogue catalogue;
        ASSERT_TRUE(catalogue.LoadSiteList()) << c.legend;
        // kBundled has two lines, each with a rate of 100, so both become sites.
        EXPECT_EQ(catalogue.allSites.size(), 2u) << c.legend;
        EXPECT_EQ(catalogue.loadedPath, kvCSiteCatalogue::kBundledPath) << c.legend;
        ASSERT_EQ(catalogue.passedOver.size(), c.passedOver) << c.legend;
        const std::string log = prefix.DebugLog();
        if (c.windows) {
            // \Windows is searched after \MyDevice, so its file is the last entry even when both
            // were passed over.
            EXPECT_EQ(catalogue.passedOver.back().path, L"\\Windows\\DGPSSites.csv");
            EXPECT_NE(log.find("FindSiteFile: no site in \\Windows\\DGPSSites.csv"), std::string::npos) << log;
        }
        // The wording depends on whether a file was found at all: files without a site give "no
        // usable site file", no files give "file not found".
        const char* said = c.passedOver ? "LoadSiteList: no usable site file in \\MyDevice or \\Windows, loading the "
                                          "bundled catalogue"
                                        : "LoadSiteList: file not found in \\MyDevice or \\Windows, loading the "
                                          "bundled catalogue";
        EXPECT_NE(log.find(said), std::string::npos) << c.legend << "\n" << log;
    }
}

TEST(BundledFallback, AFileWithASiteIsLoadedAndItsLinesCounted) {
    UseUtf8Locale();
    TempPrefix prefix;
    BundledFile bundled;
    PutFile(prefix, "Windows/DGPSSites.csv", "Europe,Germany,Mine,100,300000,1,2\r\nnot a site\n\nEurope,X,Y,0,1,2,3\n");
    kvCSiteCatalogue catalogue;
    ASSERT_TRUE(catalogue.LoadSiteList());
    EXPECT_EQ(catalogue.loadedPath, L"\\Windows\\DGPSSites.csv");
    // Of the four lines only the first has a rate other than 0. "not a site" and the line with
    // rate 0 count as records but not as sites, which gives 1 site out of 3 records.
    EXPECT_EQ(catalogue.loadedSites, 1u);
    EXPECT_EQ(catalogue.loadedRecords, 3u) << "blank lines are not counted";
    EXPECT_TRUE(catalogue.passedOver.empty());
}
