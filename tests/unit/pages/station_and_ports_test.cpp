// The program as a user runs it against ostrel-sim, headless: the station a
// receiver locks on is named right even where its identifier is reused, the
// name follows a search that moves on, an open tells whether the receiver
// answered, and separate input and output ports work over two terminals.
#include "pages/page_support.h"
#include "tests/unit/pages/page_fixture.h"

namespace {

class StationAndPorts : public PageTest {
protected:
    // The bundled catalogue as the site file, for the program and the simulator.
    void PutBundledSites() {
        PutSites(std::string(BundledCatalogue()));
        UseUtf8Text();
    }
    static void UseUtf8Text() { std::setlocale(LC_ALL, "C.UTF-8"); }

    bool WaitForSite(const std::wstring& beacon, const std::wstring& stationId) {
        return driver.WaitFor([&](const kvSUiView& view) {
            std::optional<kvSControlView> site = Driver::ControlOf(view, IDC_SITE, kStatusPage);
            std::optional<kvSControlView> station = Driver::ControlOf(view, IDC_STATION_ID, kStatusPage);
            return site && station && site->text == beacon && station->text == stationId;
        });
    }
    // A locked reading on the Status page (what the page shows live).
    bool WaitForLockShown() {
        return driver.WaitFor([&](const kvSUiView& view) {
            std::optional<kvSControlView> locked = Driver::ControlOf(view, IDC_LOCKED, kStatusPage);
            std::optional<kvSControlView> snr = Driver::ControlOf(view, IDC_SIGNAL_TO_NOISE, kStatusPage);
            return locked && snr && locked->text == L"Yes" && std::wcstol(snr->text.c_str(), nullptr, 10) >= 7;
        });
    }
};

}  // namespace

// Station 446 is Ras Gharib (Egypt, 298.0 kHz, 200 bps) and Rameshwaram
// (India, 311.0 kHz, 100 bps); 440 is Alexandria (284.0 kHz) and Paradip.
TEST_F(StationAndPorts, AutomaticSearchNamesTheSiteHeardAndFollowsAMoveMidLock) {
    PutBundledSites();
    StartSimulator({"--station", "446", "--switch-to", "440", "--switch-after", "12", "--search-seconds", "1"});
    StartProgram();
    OpenReceiverPort();
    ASSERT_TRUE(driver.ShowPage(kStatusPage));
    EXPECT_TRUE(WaitForSite(L"Ras Gharib", L"446"));
    EXPECT_TRUE(WaitForText(IDC_FREQUENCY, kStatusPage, L"298.0 kHz"));
    // The search moves on while the lock holds: identified again.
    EXPECT_TRUE(WaitForSite(L"Alexandria", L"440"));
    EXPECT_TRUE(WaitForText(IDC_FREQUENCY, kStatusPage, L"284.0 kHz"));
    kvSSiteView site = ReadCurrentSite();
    EXPECT_EQ(site.country, L"Egypt");
    EXPECT_EQ(site.frequency, 284.0);
    CloseSheet(false);
}

TEST_F(StationAndPorts, AnOpenTheReceiverDoesNotAnswerSaysSoAndKeepsThePortOpen) {
    PutSites();
    StartSimulator({"--drop-acks"});
    StartProgram();
    EXPECT_EQ(ClickForMessage(IDC_OPEN_INPUT),
              L"Able to open port for reading and writing.\nThe receiver did not answer.");
    EXPECT_TRUE(ReceiverPort().open);
    EXPECT_EQ(Text(IDC_OPEN_INPUT, kConfigurePage), L"Close Port");
    EXPECT_FALSE(Control(IDC_TEST_INPUT, kConfigurePage).enabled);
    // The receiver still sends its status: the port is of use.
    ASSERT_TRUE(driver.ShowPage(kStatusPage));
    EXPECT_TRUE(WaitForLockShown());
    CloseSheet(false);
}

TEST_F(StationAndPorts, OpeningWithNoSavedFrequencyTunesAutomaticallyAndOkSavesThatMode) {
    PutSites();
    SaveSettings({{"TuneMode", DwordValue(1)}});  // by frequency, of none
    PtyPair& pty = LinkPty(1);
    FakeReceiver receiver(pty);
    StartProgram();
    OpenReceiverPort();
    ASSERT_TRUE(receiver.WaitForLines(2));
    EXPECT_EQ(receiver.Lines(), (std::vector<std::string>{"$PCSI,1,0", "$GPMSK,,A,,A,1"}));
    CloseSheet(true);
    EXPECT_NE(Registry().find("\"TuneMode\"=dword:00000000"), std::string::npos) << Registry();
}

// The simulator sends on COM1: and takes its commands on COM2:.
TEST_F(StationAndPorts, SeparatePortsOverTwoTerminalsTuneAndShowLiveStatus) {
    PutSites();
    StartSimulator({"--command-port", "COM2:"});
    StartProgram();
    ASSERT_TRUE(driver.Click(IDC_SAME_PORT));
    ASSERT_TRUE(driver.SelectItem(IDC_INPUT_LIST, L"COM1:"));
    ASSERT_TRUE(driver.SelectItem(IDC_OUTPUT_LIST, L"COM2:"));

    // One of the two open: nothing is sent yet, and Tune is not offered.
    EXPECT_EQ(ClickForMessage(IDC_OPEN_INPUT), L"Able to open port for reading.");
    ASSERT_TRUE(driver.ShowPage(kTunePage));
    EXPECT_FALSE(Control(IDC_TUNE, kTunePage).enabled);
    ASSERT_TRUE(driver.ShowPage(kConfigurePage));
    EXPECT_EQ(ClickForMessage(IDC_OPEN_OUTPUT), L"Beacon connected for writing.");
    EXPECT_EQ(Text(IDC_OPEN_INPUT, kConfigurePage), L"Close Port");
    EXPECT_EQ(Text(IDC_OPEN_OUTPUT, kConfigurePage), L"Close Port");
    PortState input = ReceiverPort(), output = OutputPort();
    EXPECT_TRUE(input.open && output.open);
    EXPECT_EQ(input.access, GENERIC_READ);
    EXPECT_EQ(output.access, GENERIC_WRITE);
    EXPECT_EQ(input.name, L"COM1:");
    EXPECT_EQ(output.name, L"COM2:");

    ASSERT_TRUE(driver.ShowPage(kTunePage));
    ASSERT_TRUE(Control(IDC_TUNE, kTunePage).enabled);
    ASSERT_TRUE(driver.Click(IDC_TUNE_BY_SITE));
    ASSERT_TRUE(driver.SelectItem(IDC_REGION_LIST, L"Europe"));
    ASSERT_TRUE(driver.SelectItem(IDC_COUNTRY_LIST, L"Denmark"));
    ASSERT_TRUE(driver.SelectItem(IDC_BEACON_LIST, L"Skagen"));
    EXPECT_EQ(ClickForMessage(IDC_TUNE), L"Beacon Tuned Successfully!");
    ASSERT_TRUE(driver.ShowPage(kStatusPage));
    EXPECT_TRUE(WaitForLockShown());
    EXPECT_TRUE(WaitForText(IDC_FREQUENCY, kStatusPage, L"296.5 kHz"));

    // Closing one closes only that one.
    ASSERT_TRUE(driver.ShowPage(kConfigurePage));
    EXPECT_EQ(ClickForMessage(IDC_OPEN_OUTPUT), L"Port closed for writing.");
    EXPECT_TRUE(ReceiverPort().open);
    EXPECT_FALSE(OutputPort().open);
    CloseSheet(true);
    EXPECT_NE(Registry().find("\"BeaconToDevicePort\"=\"COM1:\""), std::string::npos) << Registry();
    EXPECT_NE(Registry().find("\"DeviceToBeaconPort\"=\"COM2:\""), std::string::npos) << Registry();
}

TEST_F(StationAndPorts, SavedSeparatePortsComeBackAsTheyWere) {
    PutSites();
    SaveSettings({{"BeaconToDevicePort", TextValue("COM3:")}, {"DeviceToBeaconPort", TextValue("COM5:")}});
    StartProgram();
    EXPECT_EQ(Control(IDC_SAME_PORT, kConfigurePage).check, BST_UNCHECKED);
    EXPECT_EQ(Text(IDC_INPUT_GROUP, kConfigurePage), L"Input Port");
    EXPECT_EQ(Text(IDC_OUTPUT_GROUP, kConfigurePage), L"Output Port");
    for (int id : {IDC_OUTPUT_LIST, IDC_TEST_OUTPUT, IDC_OPEN_OUTPUT})
        EXPECT_TRUE(Control(id, kConfigurePage).enabled) << id;
    EXPECT_EQ(Text(IDC_INPUT_LIST, kConfigurePage), L"COM3:");
    EXPECT_EQ(Text(IDC_OUTPUT_LIST, kConfigurePage), L"COM5:");
    CloseSheet(true);
    EXPECT_NE(Registry().find("\"BeaconToDevicePort\"=\"COM3:\""), std::string::npos) << Registry();
    EXPECT_NE(Registry().find("\"DeviceToBeaconPort\"=\"COM5:\""), std::string::npos) << Registry();
}

// Two sites of one name in one country, sharing their identifier too.
constexpr char kTwinSites[] =
    "Europe,Russian Federation,Shepelevskiy,100,298500,2,2\n"
    "Europe,Russian Federation,Shepelevskiy,100,311000,2,3\n"
    "Europe,Russian Federation,Kaliningrad,100,298000,7,8\n";

TEST_F(StationAndPorts, SitesOfOneNameAreListedWithTheirFrequencyAndRestoredAsSaved) {
    PutSites(kTwinSites);
    SaveSettings({{"TuneMode", DwordValue(2)},
                  {"SID", DwordValue(2)},
                  {"Frequency", DwordValue(29850)},
                  {"MSK", DwordValue(100)},
                  {"Region", TextValue("Europe")},
                  {"Country", TextValue("Russian Federation")},
                  {"Beacon", TextValue("Shepelevskiy")}});
    PtyPair& pty = LinkPty(1);
    FakeReceiver receiver(pty);
    StartProgram();
    OpenReceiverPort();
    ASSERT_TRUE(receiver.WaitForLines(2));
    EXPECT_EQ(receiver.Lines()[1], "$GPMSK,298.5,M,100,M,1") << "the saved one of the two";
    ASSERT_TRUE(driver.ShowPage(kTunePage));
    EXPECT_EQ(Driver::ItemTextsOf(Control(IDC_BEACON_LIST, kTunePage)),
              (std::vector<std::wstring>{L"", L"Kaliningrad", L"Shepelevskiy (298.5 kHz)",
                                         L"Shepelevskiy (311.0 kHz)"}));
    EXPECT_EQ(Text(IDC_BEACON_LIST, kTunePage), L"Shepelevskiy (298.5 kHz)");

    ASSERT_TRUE(driver.SelectItem(IDC_BEACON_LIST, L"Shepelevskiy (311.0 kHz)"));
    receiver.Clear();
    EXPECT_EQ(ClickForMessage(IDC_TUNE), L"Beacon Tuned Successfully!");
    EXPECT_EQ(receiver.Lines(), (std::vector<std::string>{"$GPMSK,311.0,M,100,M,1"}));
    EXPECT_EQ(Text(IDC_BEACON_LIST, kTunePage), L"Shepelevskiy (311.0 kHz)");
    CloseSheet(true);
    // The plain name is stored; the frequency tells the two apart.
    const std::string saved = Registry();
    EXPECT_NE(saved.find("\"Beacon\"=\"Shepelevskiy\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Frequency\"=" + DwordValue(31100)), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"SID\"=" + DwordValue(2)), std::string::npos) << saved;
}
