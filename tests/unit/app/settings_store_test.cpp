// The settings store over the real registry file of a temporary prefix.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "app/beacon_manager.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/app/controller_test_support.h"

namespace {

// Checks how the controller's settings travel to the registry file and back. Each test first
// creates a TempPrefix, which gives it a registry of its own. Values are then put there through
// kvCTestSettingsKey, a raw file or SaveRegistrySettings, and a newly made manager calling
// GetRegistrySettings plays the next run of the program. The later tests go below that round trip
// to the single string and number reads, and to a registry that is damaged or cannot be used.
bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace

TEST(Settings, FirstRunCreatesTheKeyAndUsesTheDefaults) {
    TempPrefix prefix;
    const std::string registryFile = prefix.Path() + "/registry.reg";
    // Without this the test could not tell that the load itself created the file.
    ASSERT_FALSE(FileExists(registryFile));
    auto manager = std::make_unique<kvCBeaconManager>();
    manager->GetRegistrySettings();

    // The closing bracket in the searched text makes it match the key's own header line and not
    // that of a subkey.
    EXPECT_NE(ReadFileText(registryFile).find("Software\\Korvex\\Ostrel]"), std::string::npos)
        << ReadFileText(registryFile);
    EXPECT_NE(prefix.DebugLog().find("[DGPS] GetRegistrySettings\n"), std::string::npos);
    EXPECT_EQ(TextOf(manager->receiver.inputPort->GetDeviceName()), L"COM1:");
    EXPECT_EQ(TextOf(manager->receiver.outputPort->GetDeviceName()), L"COM1:");
    EXPECT_EQ(manager->tuneMode, kTuneAutomatic);
    const kvCBeaconSite& site = manager->currentSite;
    EXPECT_EQ(TextOf(site.GetRegion()), L"");
    EXPECT_EQ(TextOf(site.GetCountry()), L"");
    EXPECT_EQ(TextOf(site.GetBeacon()), L"");
    EXPECT_EQ(site.GetFrequency(), 0.0);
    EXPECT_EQ(site.GetMskRate(), 0);
    EXPECT_EQ(site.GetStationId(), 0);
    // Loading sets the receiver's frequency and rate as well as the site's, so both pairs are
    // checked.
    EXPECT_EQ(manager->frequency, 0.0);
    EXPECT_EQ(manager->mskRate, 0);
}

TEST(Settings, SavedValuesComeBackInTheNextRun) {
    TempPrefix prefix;
    {
        // The inner scope destroys this manager before the second one loads, so nothing but the
        // registry carries values across.
        auto manager = std::make_unique<kvCBeaconManager>();
        kvCBeaconSite& site = manager->currentSite;
        site.SetRegion(L"Europe");
        site.SetCountry(L"Germany");
        // The quotes and the non-ASCII letter test both the escaping and the encoding of the file.
        site.SetBeacon(L"Helgoland \"Düne\"");
        site.SetFrequency(313.0);
        site.SetMskRate(100);
        site.SetStationId(491);  // not in the (empty) catalogue of the next run
        site.SetSecondStationId(492);
        manager->receiver.outputPort->SetDeviceName(L"COM3:");
        manager->tuneMode = kTuneBySite;
        manager->frequency = 999.0;  // the receiver's state is not saved, the site is
        manager->SaveRegistrySettings();
    }
    kvCTestSettingsKey key;
    // Hundredths of a kHz: 313.0 is stored as 31300. Had the receiver's 999.0 been saved instead,
    // 99900 would stand here.
    EXPECT_EQ(key.Dword(L"Frequency"), 31300u);
    EXPECT_EQ(key.Dword(L"MSK"), 100u);
    EXPECT_EQ(key.Dword(L"SID"), 491u);
    // The mode is stored as tune by site, yet the load below turns it into tune by frequency
    // because station 491 cannot be found.
    EXPECT_EQ(key.Dword(L"TuneMode"), 2u);
    EXPECT_EQ(key.String(L"Region"), L"Europe");
    EXPECT_EQ(key.String(L"Country"), L"Germany");
    EXPECT_EQ(key.String(L"Beacon"), L"Helgoland \"Düne\"");
    // One port object behind both references: both values carry its name.
    EXPECT_EQ(key.String(L"BeaconToDevicePort"), L"COM3:");
    EXPECT_EQ(key.String(L"DeviceToBeaconPort"), L"COM3:");

    // LoadSiteList is not called, so this manager's catalogue is empty and no stored identifier
    // can match.
    auto manager = std::make_unique<kvCBeaconManager>();
    manager->GetRegistrySettings();
    const kvCBeaconSite& site = manager->currentSite;
    EXPECT_EQ(TextOf(site.GetRegion()), L"Europe");
    EXPECT_EQ(TextOf(site.GetCountry()), L"Germany");
    EXPECT_EQ(TextOf(site.GetBeacon()), L"Helgoland \"Düne\"");
    EXPECT_EQ(site.GetFrequency(), 313.0);
    EXPECT_EQ(site.GetMskRate(), 100);
    EXPECT_EQ(site.GetStationId(), 0) << "a station not in the catalogue is not restored";
    EXPECT_EQ(site.GetSecondStationId(), 0);
    // The receiver's values are taken from the restored site.
    EXPECT_EQ(manager->frequency, 313.0);
    EXPECT_EQ(manager->mskRate, 100);
    EXPECT_EQ(manager->tuneMode, kTuneByFrequency) << "a station not in the catalogue is tuned by its frequency";
    EXPECT_EQ(TextOf(manager->receiver.inputPort->GetDeviceName()), L"COM3:");
}

namespace {

// Stores the two port names and checks what the next run makes of them.
void ExpectPortsRestored(const wchar_t* input, const wchar_t* output, BOOL samePort, const wchar_t* inputName) {
    TempPrefix prefix;
    {
        // The key object is closed at the end of this scope, before the manager reads the two
        // values.
        kvCTestSettingsKey key;
        ASSERT_TRUE(key.StoreString(L"BeaconToDevicePort", input));
        ASSERT_TRUE(key.StoreString(L"DeviceToBeaconPort", output));
    }
    auto manager = std::make_unique<kvCBeaconManager>();
    manager->GetRegistrySettings();
    EXPECT_EQ(manager->receiver.samePort, samePort);
    // The flag and the pointers have to agree: with samePort set, both references lead to one port
    // object, otherwise to two.
    EXPECT_EQ(manager->receiver.outputPort == manager->receiver.inputPort, samePort != FALSE);
    EXPECT_EQ(TextOf(manager->receiver.inputPort->GetDeviceName()), inputName);
    // The output name comes back exactly as stored in both cases; only the input name can change.
    EXPECT_EQ(TextOf(manager->receiver.outputPort->GetDeviceName()), output);
    // Saved again as they were: the output's name is never overwritten.
    manager->SaveRegistrySettings();
    kvCTestSettingsKey key;
    // For one port stored as com5: and COM5: the input is saved back as COM5:, the spelling the
    // shared object ended up with.
    EXPECT_EQ(key.String(L"BeaconToDevicePort"), inputName);
    EXPECT_EQ(key.String(L"DeviceToBeaconPort"), output);
}

}  // namespace

// Names that differ only in case mean one port. The shared object takes the output's spelling, so
// com5: with COM5: gives COM5: for both, while COM2: and COM5: stay separate objects with their
// own names.
TEST(Settings, OnePortTakesTheNameStoredLastAndTwoNamesAreTwoPorts) {
    {
        SCOPED_TRACE("one port in two spellings");
        ExpectPortsRestored(L"com5:", L"COM5:", TRUE, L"COM5:");
    }
    {
        SCOPED_TRACE("two ports");
        ExpectPortsRestored(L"COM2:", L"COM5:", FALSE, L"COM2:");
    }
}

// A station the catalogue knows at the stored frequency and rate wins over the
// stored texts; at another frequency or rate it is not the stored station (an
// identifier of a service that ended may be another station's now).
TEST(Settings, StoredStationFoundInTheCatalogueWinsOverStoredSiteValues) {
    // The stored columns go into the registry and the rest is what the load must give; a stationId
    // of 0 marks a row where no catalogue site matched. In the third row 0x10000 + 491 keeps 491
    // in its low 16 bits and 0x100 + 100 keeps 100 in its low 8. An MSK of 456 is 256 + 200, hence
    // 200. Identifier 453 finds Skagen by its second identifier, but the site reports its first,
    // 452.
    struct Case {
        const char* legend;
        DWORD storedId;
        DWORD storedHundredths;
        DWORD storedMsk;
        const wchar_t* beacon;  // expected
        double frequency;
        BYTE mskRate;
        WORD stationId;
    } cases[] = {
        {"known station", 491, 31300, 100, L"Helgoland", 313.0, 100, 491},
        {"known by its second identifier", 453, 29650, 200, L"Skagen", 296.5, 200, 452},
        {"bits above the low 16 are ignored", 0x10000u | 491u, 31300, 0x100u | 100u, L"Helgoland", 313.0, 100, 491},
        // Not found: the stored values, with "MSK" 456 cut to its low 8 bits.
        {"known station at another frequency", 491, 29850, 456, L"Stored beacon", 298.5, 200, 0},
        {"known station at another rate", 491, 31300, 200, L"Stored beacon", 313.0, 200, 0},
        {"unknown station", 999, 29850, 456, L"Stored beacon", 298.5, 200, 0},
        {"no station", 0, 29850, 456, L"Stored beacon", 298.5, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        TempPrefix prefix;
        WriteSiteFile(prefix, kTwoSiteCatalogue);
        {
            kvCTestSettingsKey key;
            ASSERT_TRUE(key.StoreDword(L"SID", c.storedId));
            ASSERT_TRUE(key.StoreDword(L"Frequency", c.storedHundredths));
            ASSERT_TRUE(key.StoreDword(L"MSK", c.storedMsk));
            ASSERT_TRUE(key.StoreString(L"Region", L"Stored region"));
            ASSERT_TRUE(key.StoreString(L"Country", L"Stored country"));
            ASSERT_TRUE(key.StoreString(L"Beacon", L"Stored beacon"));
        }
        auto manager = std::make_unique<kvCBeaconManager>();
        // The catalogue has to be loaded before the settings, because GetRegistrySettings looks
        // the stored station up in it.
        ASSERT_TRUE(manager->LoadSiteList());
        manager->GetRegistrySettings();
        const kvCBeaconSite& site = manager->currentSite;
        // Each row stores the same texts, so the beacon name shows whether the catalogue or the
        // registry supplied the site.
        EXPECT_EQ(TextOf(site.GetBeacon()), c.beacon);
        EXPECT_EQ(site.GetFrequency(), c.frequency);
        EXPECT_EQ(site.GetMskRate(), c.mskRate);
        EXPECT_EQ(site.GetStationId(), c.stationId);
        EXPECT_EQ(manager->frequency, c.frequency);
        EXPECT_EQ(manager->mskRate, c.mskRate);
        // With no match, the stored region has to survive along with the stored beacon.
        if (c.stationId == 0) {
            EXPECT_EQ(TextOf(site.GetRegion()), L"Stored region");
        }
    }
}

// The value is multiplied by 100 and its fraction dropped, not rounded. 256.4 has no exact binary
// form and its product lands just under 25640, so 25639 is stored, while 298.5 is exact and gives
// 29850. The stored number is unsigned, so a negative frequency becomes 0 instead of wrapping to a
// huge one.
TEST(Settings, FrequencyIsSavedInHundredthsTruncated) {
    struct Case {
        const char* legend;
        double kHz;
        DWORD stored;
    } cases[] = {
        {"298.5 kHz is stored exactly", 298.5, 29850},
        {"256.4 kHz times 100 falls just below 25640", 256.4, 25639},
        {"no frequency", 0.0, 0},
        {"a negative frequency has no stored form and is saved as 0", -5.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        TempPrefix prefix;
        auto manager = std::make_unique<kvCBeaconManager>();
        manager->currentSite.SetFrequency(c.kHz);
        manager->SaveRegistrySettings();
        EXPECT_EQ(kvCTestSettingsKey().Dword(L"Frequency"), c.stored);
    }
}

TEST(Settings, SiteWithoutTextsIsSavedWithEmptyTexts) {
    TempPrefix prefix;
    auto manager = std::make_unique<kvCBeaconManager>();
    manager->SaveRegistrySettings();  // a site never set has no texts at all
    kvCTestSettingsKey key;
    EXPECT_EQ(key.String(L"Region"), L"");
    EXPECT_EQ(key.String(L"Country"), L"");
    EXPECT_EQ(key.String(L"Beacon"), L"");
}

TEST(Settings, CorruptRegistryFileIsKeptAsideAndTheDefaultsApply) {
    TempPrefix prefix;
    const std::string registryFile = prefix.Path() + "/registry.reg";
    // Two things are malformed here: the key's header line has no closing bracket, and zz is not a
    // hexadecimal number.
    const std::string corrupt = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\n\"TuneMode\"=dword:zz\n";
    WriteFileText(registryFile, corrupt);
    auto manager = std::make_unique<kvCBeaconManager>();
    manager->GetRegistrySettings();
    // The damaged text is kept byte for byte under the .bad name, so the user's data is not lost
    // when the defaults take over.
    EXPECT_EQ(ReadFileText(registryFile + ".bad"), corrupt);
    EXPECT_EQ(manager->tuneMode, kTuneAutomatic);
    EXPECT_EQ(TextOf(manager->receiver.outputPort->GetDeviceName()), L"COM1:");
    EXPECT_EQ(manager->currentSite.GetFrequency(), 0.0);
}

// The reader fills a buffer of 256 characters, terminator included. 255 characters and a
// terminator fit exactly; 256 without one also fit, but the last gives way to the terminator,
// leaving 255. 300 characters do not fit, and the result is then the whole default and not a
// shortened text.
TEST(Settings, StringReadsStayInsideTheirBufferAndAreTerminated) {
    struct Case {
        const char* legend;
        std::wstring stored;
        bool terminated;  // stored with its terminator
        std::wstring expected;
    } cases[] = {
        {"missing value gives the default", L"", false, L"fallback"},
        {"255 characters and the terminator fill the buffer", std::wstring(255, L'a'), true,
         std::wstring(255, L'a')},
        {"256 characters without a terminator are cut to 255", std::wstring(256, L'b'), false,
         std::wstring(255, L'b')},
        {"a text longer than the buffer gives the default", std::wstring(300, L'c'), true, L"fallback"},
        {"a text without its terminator ends where its data ends", L"COM7:", false, L"COM7:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        TempPrefix prefix;
        // An empty text in the table means that no value is stored at all, which is how the
        // missing value is tested.
        if (!c.stored.empty()) {
            // StoreRaw takes a size in bytes and stores just that much, so counting one character
            // more or less decides whether the terminator is stored.
            std::size_t characters = c.stored.size() + (c.terminated ? 1 : 0);
            ASSERT_TRUE(kvCTestSettingsKey().StoreRaw(L"Text", REG_SZ, c.stored.c_str(), characters * sizeof(wchar_t)));
        }
        auto manager = std::make_unique<kvCBeaconManager>();
        // One element more than the reader may use; the extra one is a guard that shows a write
        // past the end.
        std::array<wchar_t, 257> result;
        result.fill(L'#');  // the last one must stay untouched
        // The function returns the caller's own buffer, also when it holds the default.
        EXPECT_EQ(manager->ReadRegistryString(kSettingsKey, L"Text", L"fallback", result.data()), result.data());
        EXPECT_EQ(std::wstring(result.data()), c.expected);
        EXPECT_EQ(result[256], L'#');
    }
}

// Up to four bytes are taken, lowest first: 05 01 00 00 reads as 0x105, and a lone 05 reads as 5
// with the upper bytes zero. Eight bytes do not fit, so the default 77 is returned and not the
// first four of them.
TEST(Settings, DwordReadsTakeOnlyWhatFitsFourBytes) {
    // The byte strings are built with an explicit length, because a plain literal would end at its
    // first zero byte.
    struct Case {
        const char* legend;
        std::string bytes;  // stored as REG_BINARY; empty for none
        DWORD expected;
    } cases[] = {
        {"missing value gives the default", "", 77},
        {"four bytes", std::string("\x05\x01\x00\x00", 4), 0x105},
        {"a shorter value fills the low bytes", std::string("\x05", 1), 5},
        {"a longer value gives the default", std::string(8, '\x01'), 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        TempPrefix prefix;
        if (!c.bytes.empty()) {
            // Stored as REG_BINARY because that type allows any length; the read goes by the size
            // and accepts it.
            ASSERT_TRUE(kvCTestSettingsKey().StoreRaw(L"Number", REG_BINARY, c.bytes.data(), c.bytes.size()));
        }
        auto manager = std::make_unique<kvCBeaconManager>();
        EXPECT_EQ(manager->ReadRegistryDword(kSettingsKey, L"Number", 77), c.expected);
    }
}

// A registry that cannot be read at start leaves the defaults, as the store
// has always done, but the reason is in the debug output.
TEST(Settings, ARegistryThatCannotBeUsedAtStartIsLoggedAndTheDefaultsApply) {
    TempPrefix prefix;
    // Puts a directory, with another inside it, where the store expects its lock file, so the
    // registry cannot be locked.
    std::filesystem::create_directories(prefix.Path() + "/registry.reg.lock/in-the-way");
    auto manager = std::make_unique<kvCBeaconManager>();
    manager->GetRegistrySettings();
    EXPECT_EQ(TextOf(manager->receiver.inputPort->GetDeviceName()), L"COM1:");
    EXPECT_EQ(manager->tuneMode, 0);
    // Falling back to the defaults looks like a first run, so the log line with its reason is what
    // tells the two apart.
    EXPECT_NE(prefix.DebugLog().find("[DGPS] GetRegistrySettings: the registry could not be used "
                                     "(registry.reg.lock is not the user's own file); defaults apply"),
              std::string::npos)
        << prefix.DebugLog();
}
