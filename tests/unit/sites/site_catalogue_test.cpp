// The site catalogue over real directory trees in the test's own prefix.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>

#include "app/beacon_manager.h"
#include "data/bundled_catalogue.h"
#include "pages/window_shell.h"
#include "platform/kernel/text.h"
#include "platform/storage/file.h"
#include "platform/storage/prefix.h"
#include "res/resource_ids.h"
#include "sites/site_catalogue.h"
#include "tests/unit/sites/site_files.h"

namespace {

// The two sites differ in beacon name and ids, so the name found in the catalogue tells which file
// was loaded.
const std::string kSiteA = "Europe,Germany,Helgoland,100,313000,491,492\n";
const std::string kSiteB = "Europe,Norway,Utsira,100,300000,500,501\n";

// The beacon names of allSites in order.
std::wstring Beacons(const kvCSiteCatalogue& catalogue) {
    std::wstring names;
    for (const auto& site : catalogue.allSites) names += std::wstring(site->GetBeacon()) + L";";
    return names;
}

}  // namespace

TEST(SiteSearch, FileTwoLevelsDownIsLoadedAndWindowsIsNotSearched) {
    TempPrefix prefix;
    PutFile(prefix, "MyDevice/Data/Sites/DGPSSites.csv", kSiteA);
    PutFile(prefix, "Windows/DGPSSites.csv", kSiteB);
    kvCSiteCatalogue catalogue;
    EXPECT_TRUE(catalogue.LoadSiteList());
    EXPECT_EQ(Beacons(catalogue), L"Helgoland;");
    std::string log = prefix.DebugLog();
    EXPECT_NE(log.find("[DGPS] LoadBeaconListFile: loaded \\MyDevice\\Data\\Sites\\DGPSSites.csv\n"),
              std::string::npos) << log;
    // The log must not mention the second directory at all: once \MyDevice has given a usable
    // file, the search ends there.
    EXPECT_EQ(log.find("Windows"), std::string::npos) << log;
}

TEST(SiteSearch, FirstFileInNameOrderWins) {
    TempPrefix prefix;
    // Created in the other order, so the result does not come from creation order.
    PutFile(prefix, "MyDevice/b/DGPSSites.csv", kSiteB);
    // a sorts before b, so this file must win although it was written second.
    PutFile(prefix, "MyDevice/a/DGPSSites.csv", kSiteA);
    kvCSiteCatalogue catalogue;
    EXPECT_TRUE(catalogue.LoadSiteList());
    EXPECT_EQ(Beacons(catalogue), L"Helgoland;");
}

TEST(SiteSearch, NameMatchesInAnyLetterCase) {
    TempPrefix prefix;
    // Both the stem and the extension differ in case from the name searched for.
    PutFile(prefix, "MyDevice/gps/dgpssites.CSV", kSiteA);
    kvCSiteCatalogue catalogue;
    EXPECT_TRUE(catalogue.LoadSiteList());
    EXPECT_EQ(Beacons(catalogue), L"Helgoland;");
}

// The directory matches the file name, so loading it is tried and fails with a message box. The
// search of \MyDevice ends with that failure, which is why the good file under later is not
// reached, and goes on in \Windows.
TEST(SiteSearch, DirectoryNamedLikeTheFileGivesOneMessageBoxAndTheSearchGoesOn) {
    TempPrefix prefix;
    PutFile(prefix, "MyDevice/DGPSSites.csv/DGPSSites.csv", kSiteA);  // not descended into
    PutFile(prefix, "MyDevice/later/DGPSSites.csv", kSiteA);           // not looked at
    PutFile(prefix, "Windows/DGPSSites.csv", kSiteB);
    const wchar_t* caption = L"Korvex Beacon Configuration";
    kvCBeaconManager manager;
    // The module supplies the string table that the message text can be loaded from; the next test
    // leaves instance unset to get the built-in text.
    manager.instance = OstrelModule();
    kvCWindowShell window(manager);
    kvCSiteCatalogue catalogue;
    // The address of the caption pointer is passed, not the text. Window and caption are declared
    // before the catalogue, so they are still alive when it is destroyed.
    catalogue.SetMessageContext(&window, &caption);
    EXPECT_TRUE(catalogue.LoadSiteList());
    EXPECT_EQ(Beacons(catalogue), L"Utsira;");
    std::string log = prefix.DebugLog();
    // Counted rather than just searched for, since a second box for the same failure would be a
    // fault too.
    EXPECT_EQ(CountOf(log, "[MessageBox] Korvex Beacon Configuration: Could not open Beacon Site file.\n"), 1) << log;
    EXPECT_NE(log.find("[DGPS] LoadBeaconListFile: failed to load \\MyDevice\\DGPSSites.csv\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[DGPS] LoadBeaconListFile: loaded \\Windows\\DGPSSites.csv\n"), std::string::npos) << log;
}

TEST(SiteSearch, MessageBoxTextIsBuiltInWithoutStringTable) {
    TempPrefix prefix;
    kvCBeaconManager manager;  // no instance, so no string table
    kvCWindowShell window(manager);
    kvCSiteCatalogue catalogue;
    // With no caption pointer the box has an empty title, so the logged line has nothing between
    // "[MessageBox] " and the colon.
    catalogue.SetMessageContext(&window, nullptr);
    EXPECT_FALSE(catalogue.LoadBeaconListFile(L"\\MyDevice\\missing.csv"));
    EXPECT_EQ(CountOf(prefix.DebugLog(), "[MessageBox] : Could not open Beacon Site file.\n"), 1);
}

// A site file of the user's that yields no site would leave the catalogue
// empty though the bundled one is there: the next file found serves.
TEST(SiteSearch, AFileWithNoSiteIsPassedOverForTheNextOne) {
    const struct {
        const char* legend;
        // None of these yields a site: the first two give no field with a value, and the third is
        // complete except that its rate is 0, which marks a record as not a site.
        const char* text;
    } cases[] = {{"empty", ""}, {"blank lines", "\r\n\r\n"}, {"rates of 0 only", "A,B,C,0,300000,1,2\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // Declared inside the loop so that each case starts with its own empty prefix and a log of
        // its own.
        TempPrefix prefix;
        PutFile(prefix, "MyDevice/DGPSSites.csv", c.text);
        PutFile(prefix, "Windows/DGPSSites.csv", kSiteB);
        kvCSiteCatalogue catalogue;
        EXPECT_TRUE(catalogue.LoadSiteList());
        EXPECT_EQ(catalogue.allSites.size(), 1u);
        EXPECT_NE(prefix.DebugLog().find("[DGPS] FindSiteFile: no site in \\MyDevice\\DGPSSites.csv"), std::string::npos)
            << prefix.DebugLog();
        EXPECT_NE(prefix.DebugLog().find("loaded \\Windows\\DGPSSites.csv"), std::string::npos) << prefix.DebugLog();
    }
}

TEST(SiteSearch, AByteOrderMarkAtTheStartIsNotPartOfTheFirstRegion) {
    TempPrefix prefix;
    // The byte order mark is a literal by itself because A and f are hex digits and would be taken
    // into the escape \xBF.
    PutFile(prefix, "MyDevice/DGPSSites.csv",
            "\xEF\xBB\xBF" "Africa,Egypt,Ras Gharib,100,298000,1,2\nAsia,Japan,Daio,200,300000,3,4\n");
    kvCSiteCatalogue catalogue;
    ASSERT_TRUE(catalogue.LoadSiteList());
    ASSERT_EQ(catalogue.allSites.size(), 2u);
    EXPECT_EQ(std::wstring(catalogue.allSites[0]->GetRegion()), L"Africa");
    // The region is also a key of the index, so a mark left in front of it would file the site
    // under a name no lookup for "Africa" could find.
    EXPECT_TRUE(catalogue.sitesByRegion.contains(L"Africa"));
    EXPECT_EQ(std::wstring(catalogue.allSites[1]->GetRegion()), L"Asia");
}

TEST(SiteSearch, NothingFoundIsOnlyADebugLine) {
    TempPrefix prefix;
    PutDirectory(prefix, "MyDevice/empty");
    PutDirectory(prefix, "Windows");
    kvCSiteCatalogue catalogue;
    // Relies on no bundled text being set. That text is process-wide, so a test that leaves one
    // behind would make this load succeed.
    EXPECT_FALSE(catalogue.LoadSiteList());
    // Compares the whole log, which also rules out a message box or any other line.
    EXPECT_EQ(prefix.DebugLog(), "[DGPS] LoadSiteList: file not found in \\MyDevice or \\Windows\n");
    EXPECT_EQ(catalogue.FindSiteById(491), nullptr);
}

TEST(SiteSearch, LinksToDirectoriesAreNotFollowed) {
    TempPrefix prefix;
    std::string myDevice = PutDirectory(prefix, "MyDevice");
    std::string outside = PutFile(prefix, "Outside/DGPSSites.csv", kSiteA);
    // The four links cover a directory that contains itself, its parent, the root of the host and
    // a directory elsewhere in the prefix. Following the first three could go round without end or
    // leave the prefix; following the last would load Helgoland.
    ASSERT_EQ(::symlink(myDevice.c_str(), (myDevice + "/loop").c_str()), 0);
    ASSERT_EQ(::symlink("..", (myDevice + "/up").c_str()), 0);
    ASSERT_EQ(::symlink("/", (myDevice + "/root").c_str()), 0);
    ASSERT_EQ(::symlink((prefix.Path() + "/Outside").c_str(), (myDevice + "/away").c_str()), 0);
    PutFile(prefix, "Windows/DGPSSites.csv", kSiteB);
    kvCSiteCatalogue catalogue;
    EXPECT_TRUE(catalogue.LoadSiteList());
    // Utsira comes from \Windows, so the file behind the link was not picked up.
    EXPECT_EQ(Beacons(catalogue), L"Utsira;");
    EXPECT_NE(prefix.DebugLog().find("[DGPS] FindSiteFile: not following link \\MyDevice\\loop\n"),
              std::string::npos);
}

TEST(SiteSearch, LinkToAFileIsLoaded) {
    TempPrefix prefix;
    // The target has a different name, so it is the name of the link that the search matches.
    // Links to files are followed, unlike links to directories.
    std::string target = PutFile(prefix, "Outside/sites.csv", kSiteA);
    PutDirectory(prefix, "MyDevice");
    ASSERT_EQ(::symlink(target.c_str(), (prefix.Path() + "/MyDevice/DGPSSites.csv").c_str()), 0);
    kvCSiteCatalogue catalogue;
    EXPECT_TRUE(catalogue.LoadSiteList());
    EXPECT_EQ(Beacons(catalogue), L"Helgoland;");
}

TEST(SiteSearch, PathsBeyondTheLimitAreSkippedAndSaidSo) {
    TempPrefix prefix;
    // Three levels of 100 characters give 10 + 3 * 101 + 13 = 326 characters for the full path,
    // while each single name stays within what common file systems accept.
    const std::string level(100, 'd');
    // \MyDevice\ddd...\ddd...\ddd...\DGPSSites.csv is longer than 259 characters.
    PutFile(prefix, "MyDevice/" + level + "/" + level + "/" + level + "/DGPSSites.csv", kSiteA);
    PutFile(prefix, "Windows/DGPSSites.csv", kSiteB);
    kvCSiteCatalogue catalogue;
    EXPECT_TRUE(catalogue.LoadSiteList());
    // The long path is skipped without ending the search, so the file in \Windows is still found.
    EXPECT_EQ(Beacons(catalogue), L"Utsira;");
    EXPECT_NE(prefix.DebugLog().find("[DGPS] FindSiteFile: path too long, skipped"), std::string::npos);
}

TEST(SiteSearch, MissingDirectoryFindsNothing) {
    TempPrefix prefix;
    kvCSiteCatalogue catalogue;
    // A null directory, one that does not exist and one that climbs out of the prefix all count as
    // nothing found.
    EXPECT_FALSE(catalogue.FindSiteFile(nullptr));
    EXPECT_FALSE(catalogue.FindSiteFile(L"\\Nowhere"));
    EXPECT_FALSE(catalogue.FindSiteFile(L"\\MyDevice\\..\\.."));
}

TEST(SiteLoading, LongFieldStopsTheFileAndKeepsWhatCameBefore) {
    TempPrefix prefix;
    // The third piece is a number field of 300 digits, over the 255-byte limit. Reading stops
    // inside that record, so kSiteB behind it is not reached.
    PutFile(prefix, "MyDevice/DGPSSites.csv",
            kSiteA + "Europe,Norway,Bad,100," + std::string(300, '9') + "\n" + kSiteB);
    kvCSiteCatalogue catalogue;
    // The call still succeeds, because the sites read before the stop are kept.
    EXPECT_TRUE(catalogue.LoadBeaconListFile(L"\\MyDevice\\DGPSSites.csv"));
    EXPECT_EQ(Beacons(catalogue), L"Helgoland;Bad;");  // Bad has its rate, so it is kept
    EXPECT_DOUBLE_EQ(catalogue.allSites[1]->GetFrequency(), 0.0);
    // 500 is the station id of kSiteB, so its absence shows that reading did not resume on the
    // next line.
    EXPECT_EQ(catalogue.FindSiteById(500), nullptr);
    std::string log = prefix.DebugLog();
    EXPECT_NE(log.find("after 2 sites, rest of \\MyDevice\\DGPSSites.csv ignored\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[DGPS] LoadBeaconListFile: loaded \\MyDevice\\DGPSSites.csv\n"), std::string::npos);
}

TEST(SiteLoading, CrLfLinesAndDroppedRecords) {
    TempPrefix prefix;
    // Four lines are dropped for a rate of 0: the header, whose "Rate" is not a number, the blank
    // line, the one that ends before its rate, and Wrap, whose 256 becomes 0 in 8 bits. The LF
    // after each CR adds an empty record that is dropped in the same way. The last line has no
    // line end and is kept.
    PutFile(prefix, "MyDevice/DGPSSites.csv",
            "Region,Country,Beacon,Rate,Frequency,ID,ID2\r\n"
            "Europe,Germany,Helgoland,100,313000,491,492\r\n"
            "\r\n"
            "Europe,Germany,Short\r\n"
            "Europe,Germany,Wrap,256,300000,1,2\r\n"
            "Europe,Norway,Utsira,100,300000,500,501");
    kvCSiteCatalogue catalogue;
    EXPECT_TRUE(catalogue.LoadSiteList());
    EXPECT_EQ(Beacons(catalogue), L"Helgoland;Utsira;");
}

TEST(SiteIndex, LookupFindsTheLatestSiteUnderEitherId) {
    TempPrefix prefix;
    // Ids are shared on purpose: 10 is the station id of First and Second, and 11 is the second id
    // of First and Third. The later line must win both times.
    PutFile(prefix, "MyDevice/DGPSSites.csv",
            "Europe,Germany,First,100,313000,10,11\n"
            "Europe,Germany,Second,100,313000,10,12\n"
            "Europe,Germany,Third,100,313000,20,11\n"
            "Europe,Germany,NoId,100,313000,0,0\n");
    kvCSiteCatalogue catalogue;
    ASSERT_TRUE(catalogue.LoadSiteList());
    // A null beacon means that the lookup must find nothing. Only the low 16 bits of an id count:
    // 65536 + 20 finds the site with id 20, and 65536 becomes 0, which stands for no id.
    struct Lookup { const char* legend; DWORD id; const wchar_t* beacon; } lookups[] = {
        {"same station id: the later site", 10, L"Second"},
        {"second id of a later site over an earlier second id", 11, L"Third"},
        {"second id alone", 12, L"Second"},
        {"station id", 20, L"Third"},
        {"high bits do not count", 65536 + 20, L"Third"},
        {"0 finds nothing, even with a site of id 0", 0, nullptr},
        {"65536 is 0 in 16 bits", 65536, nullptr},
        {"unknown id", 30, nullptr},
    };
    for (const auto& lookup : lookups) {
        kvCBeaconSite* site = catalogue.FindSiteById(lookup.id);
        if (!lookup.beacon) {
            EXPECT_EQ(site, nullptr) << lookup.legend;
        } else {
            // An ASSERT, because the next line dereferences the site.
            ASSERT_NE(site, nullptr) << lookup.legend;
            EXPECT_STREQ(site->GetBeacon(), lookup.beacon) << lookup.legend;
        }
    }
}

TEST(SiteIndex, RegionsAndCountriesKeepFileOrderAndExactNames) {
    TempPrefix prefix;
    // The second line differs from the first only in the case of its region, and the Norwegian
    // sites are separated by other lines, so both exact matching and the order within a country
    // are put to the test.
    PutFile(prefix, "MyDevice/DGPSSites.csv",
            "Europe,Norway,Utsira,100,300000,1,0\n"
            "europe,Norway,Lower,100,300000,2,0\n"
            "Europe,Germany,Helgoland,100,313000,3,0\n"
            "Europe,Norway,Torsvag,100,301000,4,0\n"
            ",,Nameless,100,301000,5,0\n");
    kvCSiteCatalogue catalogue;
    ASSERT_TRUE(catalogue.LoadSiteList());
    ASSERT_EQ(catalogue.sitesByRegion.size(), 3u);  // "Europe", "europe", ""
    // at() throws for a missing key and so fails the test, where operator[] would need a map that
    // is not const and would add an empty entry.
    const CountryMap& europe = *catalogue.sitesByRegion.at(L"Europe");
    ASSERT_EQ(europe.size(), 2u);
    const kvCSiteList& norway = *europe.at(L"Norway");
    ASSERT_EQ(norway.size(), 2u);
    // Utsira is on the first line and Torsvag on the fourth: sites of one country keep the order
    // of the file, not of their names, since Torsvag would sort first.
    EXPECT_STREQ(norway[0]->GetBeacon(), L"Utsira");
    EXPECT_STREQ(norway[1]->GetBeacon(), L"Torsvag");
    EXPECT_STREQ(catalogue.sitesByRegion.at(L"europe")->at(L"Norway")->front()->GetBeacon(), L"Lower");
    EXPECT_STREQ(catalogue.sitesByRegion.at(L"")->at(L"")->front()->GetBeacon(), L"Nameless");
}

TEST(SiteIndex, ClearEmptiesEverythingAndTheCurrentSiteKeepsItsValues) {
    TempPrefix prefix;
    PutFile(prefix, "MyDevice/DGPSSites.csv", kSiteA + kSiteB);
    kvCSiteCatalogue catalogue;
    ASSERT_TRUE(catalogue.LoadSiteList());
    kvCBeaconSite current;
    // The copy has to be made before ClearSiteList: a pointer from FindSiteById refers to a site
    // of the catalogue and must not be used after the clear.
    current.CopyFrom(*catalogue.FindSiteById(491));
    catalogue.ClearSiteList();
    EXPECT_TRUE(catalogue.allSites.empty());
    // Both indexes are checked besides the list, because an entry left in either would still refer
    // to a site that was cleared.
    EXPECT_TRUE(catalogue.sitesById.empty());
    EXPECT_TRUE(catalogue.sitesByRegion.empty());
    EXPECT_EQ(catalogue.FindSiteById(491), nullptr);
    EXPECT_STREQ(current.GetBeacon(), L"Helgoland");
    EXPECT_EQ(current.GetStationId(), 491);
    // The catalogue can be filled again.
    EXPECT_TRUE(catalogue.LoadSiteList());
    EXPECT_EQ(catalogue.allSites.size(), 2u);
}

TEST(SiteIndex, AddSiteIgnoresNullAndIndexesARecordWithoutTexts) {
    kvCSiteCatalogue catalogue;
    catalogue.AddSite(nullptr);
    EXPECT_TRUE(catalogue.allSites.empty());
    // Handed to AddSite as a raw pointer and not deleted here. The lookup below returns the same
    // pointer, so the catalogue keeps this very site and not a copy.
    auto* site = new kvCBeaconSite;  // no texts: indexed under empty names
    site->SetStationId(7);
    catalogue.AddSite(site);
    EXPECT_EQ(catalogue.FindSiteById(7), site);
    // Region and country are null in the site, yet the index must have a place for it: null is
    // filed under the empty name.
    EXPECT_EQ(catalogue.sitesByRegion.at(L"")->at(L"")->size(), 1u);
}

TEST(BundledCatalogue, LoadsAllItsStationsInFiveRegions) {
    TempPrefix prefix;
    kvCSiteCatalogue catalogue;
    ASSERT_TRUE(LoadBundledCatalogue(catalogue));
    EXPECT_NE(prefix.DebugLog().find("loaded \\Windows\\DGPSSites.csv"), std::string::npos);

    std::string_view bytes = BundledCatalogue();
    // Holds only while every line of the bundled text is a site and ends in a line feed; a header,
    // a blank line or an unfinished last line would make the counts differ.
    EXPECT_EQ(catalogue.allSites.size(), static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    // A fixed number besides the count of lines, equal to the sum of the regions below: 6 + 109 +
    // 81 + 3 + 12 = 211. Adding or removing a station means changing both.
    EXPECT_EQ(catalogue.allSites.size(), 211u);
    std::map<std::wstring, std::size_t> perRegion;
    for (const auto& [region, countries] : catalogue.sitesByRegion)
        for (const auto& [country, sites] : *countries) perRegion[region] += sites->size();
    const std::map<std::wstring, std::size_t> expected = {
        {L"Africa", 6}, {L"Asia", 109}, {L"Europe", 81}, {L"North America", 3}, {L"South America", 12}};
    EXPECT_EQ(perRegion, expected);
    for (const auto& site : catalogue.allSites) {
        // The limits are those of the band used by marine radio beacons, in kilohertz. A frequency
        // left in hertz or read from the wrong column would fall outside.
        EXPECT_GE(site->GetFrequency(), 283.5) << site->GetBeacon();
        EXPECT_LE(site->GetFrequency(), 325.0) << site->GetBeacon();
        EXPECT_TRUE(site->GetMskRate() == 100 || site->GetMskRate() == 200) << site->GetBeacon();
    }
    // Found by its reference id, non-ASCII name whole.
    kvCBeaconSite* goteborg = catalogue.FindSiteById(736);
    ASSERT_NE(goteborg, nullptr);
    EXPECT_STREQ(goteborg->GetBeacon(), L"G\u00f6teborg");
    EXPECT_STREQ(goteborg->GetRegion(), L"Europe");
    EXPECT_DOUBLE_EQ(goteborg->GetFrequency(), 296.5);
    // The station was looked up by its first id; the second one shows that the last column was
    // read as well.
    EXPECT_EQ(goteborg->GetSecondStationId(), 469);
}

namespace {

// A file that crosses the file's 64 KiB read buffer many times over, with
// every kind of line: short ones, CR LF, texts that are not ASCII, fields of
// 255 bytes, zero rates, numbers that do not parse, no line end at the end.
std::string VariedSiteFile() {
    std::string text;
    // The choices below depend on i modulo 7, 13, 101 and 9, which share no factor, so regions,
    // beacon names and line kinds meet in changing combinations. With lines of varying length, the
    // buffer boundaries fall at different places in a record.
    for (int i = 0; i < 6000; ++i) {
        const std::string region = i % 7 == 0 ? "Evropa \xC5\x99" : "Region " + std::to_string(i % 13);
        // Every 101st beacon has the longest length that is still stored; one byte more would stop
        // the reading and leave the rest of the file untested.
        const std::string beacon = i % 101 == 0 ? std::string(255, 'b') : "Beacon " + std::to_string(i);
        // Kinds 1 and 2 have no rate and give no site. Kind 4 gives a site of rate 50, and the
        // comma after its seventh field makes "extra,fields" a second record, which has no rate.
        // Kind 5 gives a site of rate 1 with three empty texts. Remainders 6 to 8 take the
        // default.
        switch (i % 9) {
            case 0: text += region + ",Czech Republic,Ob\xC5\x99\xC3\xADstv\xC3\xAD,100,313000,491,492\r\n"; break;
            case 1: text += region + ",Country," + beacon + ",0,300000,5,6\n"; break;            // no rate: no site
            case 2: text += region + ",Short\n"; break;
            case 3: text += region + ",Country," + beacon + ",200,297500," + std::to_string(i) + ",0\n"; break;
            case 4: text += region + ",C,B,50x,1,2,3,extra,fields\n"; break;                     // a record of its own
            case 5: text += ",,,1,,,\n"; break;
            default: text += region + ",Country " + std::to_string(i % 5) + "," + beacon + ",100,290000,7,7\n";
        }
    }
    // The last line has a rate but no line end, so its site arrives together with the false that
    // ends the reading.
    return text + "Last,Line,Without,100,1,2,3";
}

// Puts all seven fields into one string, so that two sites can be compared at once and a mismatch
// prints readably. An absent text is written as a word of its own, so it does not pass for an
// empty one.
std::string Describe(const kvCBeaconSite& site) {
    auto text = [](const wchar_t* value) { return value ? WideToUtf8(value) : std::string("(absent)"); };
    return text(site.GetRegion()) + "|" + text(site.GetCountry()) + "|" + text(site.GetBeacon()) + "|" +
           std::to_string(site.GetMskRate()) + "|" + std::to_string(site.GetFrequency()) + "|" +
           std::to_string(site.GetStationId()) + "|" + std::to_string(site.GetSecondStationId());
}

}  // namespace

// The catalogue's own reading of a file gives exactly the sites that
// ReadRecord gives, one record at a time, with every index agreeing.
TEST(SiteLoading, TheCatalogueReadsEveryRecordAsReadRecordDoes) {
    TempPrefix prefix;
    UseUtf8Locale();
    const std::string text = VariedSiteFile();
    PutFile(prefix, "MyDevice/DGPSSites.csv", text);
    std::vector<std::string> expected;
    kvCFile file;
    ASSERT_TRUE(file.OpenMemory(text));
    // The site is examined before more is tested again, because the call that returns false may
    // still have filled it, as it does for the last line here.
    for (BOOL more = TRUE; more;) {
        kvCBeaconSite site;
        more = site.ReadRecord(file);
        // The same rule by which the catalogue drops records; without it the expected list would
        // hold headers, blanks and short lines.
        if (site.GetMskRate() != 0) expected.push_back(Describe(site));
    }
    kvCSiteCatalogue catalogue;
    ASSERT_TRUE(catalogue.LoadSiteList());
    std::vector<std::string> loaded;
    for (const kvCBeaconSite* site : catalogue.allSites) loaded.push_back(Describe(*site));
    // Compares number, order and content in one step.
    EXPECT_EQ(loaded, expected);
    std::size_t indexed = 0;
    for (const auto& [region, countries] : catalogue.sitesByRegion)
        for (const auto& [country, sites] : *countries)
            for (const kvCBeaconSite* site : *sites) {
                // Compares characters, as the key is a wstring. The text pointer is not null here:
                // the rate is the fourth field, so a record with a rate has had its three texts
                // set.
                EXPECT_EQ(region, site->GetRegion());
                EXPECT_EQ(country, site->GetCountry());
                ++indexed;
            }
    // Together with the checks in the loop this shows that no site is missing from the region
    // index or filed there twice.
    EXPECT_EQ(indexed, catalogue.allSites.size());
    for (const kvCBeaconSite* site : catalogue.allSites) {
        // Kind 5 leaves the id empty and so 0, which the id lookup treats as no id.
        if (site->GetStationId() == 0) continue;
        EXPECT_FALSE(catalogue.FindSitesById(site->GetStationId()).empty());
    }
    // A site copied out keeps its texts after the catalogue let them go.
    kvCBeaconSite kept;
    kept.CopyFrom(*catalogue.allSites.front());
    // Taken before the clear, so that the text after it has something to be compared with; the
    // first site has letters outside ASCII in all its names but one.
    const std::string before = Describe(kept);
    catalogue.ClearSiteList();
    EXPECT_EQ(Describe(kept), before);
}
