// A registry text with a NUL inside is no setting: its default applies, the
// other settings stay, the debug output says so, and the next save writes the
// default rather than the text cut at the NUL.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/beacon_manager.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/app/controller_test_support.h"

TEST(Settings, ATextWithANulInsideTakesItsDefaultAndIsNotSavedCut) {
    TempPrefix prefix;
    const std::string registryFile = prefix.Path() + "/registry.reg";
    using namespace std::string_literals;
    WriteFileText(registryFile,
                  "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]\n"
                  "\"BeaconToDevicePort\"=\"CO\0M3:\"\n"s
                  "\"DeviceToBeaconPort\"=\"COM3:\"\n"
                  "\"Beacon\"=\"Helgoland\"\n"
                  "\"Frequency\"=dword:0000749a\n"
                  "\"MSK\"=dword:00000064\n"
                  "\"TuneMode\"=dword:00000001\n");
    {
        auto manager = std::make_unique<kvCBeaconManager>();
        manager->GetRegistrySettings();
        EXPECT_EQ(TextOf(manager->receiver.inputPort->GetDeviceName()), L"COM1:") << "the default";
        EXPECT_EQ(TextOf(manager->currentSite.GetBeacon()), L"Helgoland");
        EXPECT_EQ(manager->tuneMode, kTuneByFrequency);
        EXPECT_DOUBLE_EQ(manager->currentSite.GetFrequency(), 298.5);
        const std::string log = prefix.DebugLog();
        EXPECT_NE(log.find("line 4: \"BeaconToDevicePort\" holds a NUL; left out, its default used"), std::string::npos)
            << log;
        ASSERT_TRUE(manager->SaveRegistrySettings());
    }
    const std::string saved = ReadFileText(registryFile);
    EXPECT_EQ(saved.find('\0'), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\"CO\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"BeaconToDevicePort\"=\"COM1:\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Beacon\"=\"Helgoland\""), std::string::npos) << saved;
}
