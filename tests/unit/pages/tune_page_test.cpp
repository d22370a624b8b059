// The Tune page, driven headless through the whole program with the worker
// threads running: its lists, the three tune modes with their message boxes
// (the simulator acknowledging), and the cases at the edges.
#include "tests/unit/app/controller_test_support.h"
#include "tests/unit/pages/page_fixture.h"

namespace {

// Helgoland, saved as the current site, with the tune mode.
std::vector<SavedValue> SavedHelgoland(unsigned tuneMode) {
    // The frequency is stored in units of 10 Hz, so 31300 is the 313.0 kHz that the page shows,
    // while the rate is stored in plain bps. The tests pass mode 1 for by frequency, 2 for by site
    // and 7 for a value the program does not know.
    return {{"TuneMode", DwordValue(tuneMode)},        {"SID", DwordValue(491)},
            {"Frequency", DwordValue(31300)},          {"MSK", DwordValue(100)},
            {"Region", TextValue("Europe")},           {"Country", TextValue("Germany")},
            {"Beacon", TextValue("Helgoland")}};
}

// The order is part of the tests: Enabled() returns its flags by position, and the expected
// vectors list the three radio buttons first, then Tune, the frequency and rate lists, and the
// region, country and beacon lists. Moving an entry means rewriting each of those vectors.
constexpr int kTuneControls[] = {IDC_TUNE_AUTOMATIC, IDC_TUNE_BY_FREQUENCY, IDC_TUNE_BY_SITE, IDC_TUNE,
                                 IDC_FREQUENCY_LIST, IDC_MSK_RATE_LIST,     IDC_REGION_LIST,  IDC_COUNTRY_LIST,
                                 IDC_BEACON_LIST};

class TunePage : public PageTest {
protected:
    // Hides the base class's two-argument version and fixes the page, so that a lookup cannot
    // match a control of another page that has the same ID.
    kvSControlView Control(int id) { return PageTest::Control(id, kTunePage); }
    std::vector<std::wstring> Items(int id) { return Driver::ItemTextsOf(Control(id)); }

    // Which of the nine controls are enabled, in kTuneControls order.
    std::vector<bool> Enabled() {
        // One view serves the whole loop, so the nine flags describe the same moment and not nine
        // successive ones.
        kvSUiView view = View();
        std::vector<bool> enabled;
        for (int id : kTuneControls) {
            std::optional<kvSControlView> control = Driver::ControlOf(view, id, kTunePage);
            // A control that is not found counts as disabled, which keeps the result at one entry
            // per ID and the positions aligned.
            enabled.push_back(control && control->enabled);
        }
        return enabled;
    }
};

}  // namespace

// Site, frequency and rate come from the saved settings alone here, since no receiver is attached
// and the port stays closed. The lists must be filled and selected even so.
TEST_F(TunePage, ListsOnFirstShowWithThePortClosed) {
    PutSites();
    SaveSettings(SavedHelgoland(2));
    StartProgram();
    ASSERT_TRUE(driver.ShowPage(kTunePage));
    EXPECT_EQ(Manager().activePage.load(), kTuneActive);

    kvSControlView frequencies = Control(IDC_FREQUENCY_LIST);
    // One blank item plus the band in steps of 0.5 kHz: (32500 - 28350) / 50 + 1 = 84 frequencies,
    // 85 items in all.
    ASSERT_EQ(frequencies.items.size(), 85u);
    EXPECT_EQ(frequencies.items[0].text, L"");
    EXPECT_EQ(frequencies.items[0].data, 0);
    for (std::size_t i = 1; i < frequencies.items.size(); ++i) {
        // Item 1 carries 28350 (283.5 kHz) and item 84 carries 28350 + 50 * 83 = 32500 (325.0
        // kHz). The item data stays a whole number of 10 Hz units, and only the text is converted
        // to kHz.
        LPARAM tenHertz = 28350 + 50 * static_cast<LPARAM>(i - 1);
        wchar_t text[16];
        FormatWide(text, std::size(text), L"%3.1f", tenHertz * 0.01);
        EXPECT_EQ(frequencies.items[i].text, text) << i;
        EXPECT_EQ(frequencies.items[i].data, tenHertz) << i;
    }
    EXPECT_EQ(frequencies.items.back().text, L"325.0");
    EXPECT_EQ(frequencies.text, L"313.0");

    kvSControlView rates = Control(IDC_MSK_RATE_LIST);
    EXPECT_EQ(Driver::ItemTextsOf(rates), (std::vector<std::wstring>{L"", L"100", L"200"}));
    EXPECT_EQ(rates.items[2].data, 200);
    EXPECT_EQ(rates.text, L"100");

    EXPECT_EQ(Items(IDC_REGION_LIST), (std::vector<std::wstring>{L"", L"Europe", L"North America"}));
    EXPECT_EQ(Control(IDC_REGION_LIST).text, L"Europe");
    // The country list holds only the countries of the selected region and the beacon list only
    // those of the selected country, so United States and Cape Cod are absent although the
    // catalogue has them.
    EXPECT_EQ(Items(IDC_COUNTRY_LIST), (std::vector<std::wstring>{L"", L"Denmark", L"Germany"}));
    EXPECT_EQ(Control(IDC_COUNTRY_LIST).text, L"Germany");
    EXPECT_EQ(Items(IDC_BEACON_LIST), (std::vector<std::wstring>{L"", L"Helgoland", L"Zeven"}));
    EXPECT_EQ(Control(IDC_BEACON_LIST).text, L"Helgoland");

    EXPECT_EQ(Control(IDC_TUNE_BY_SITE).check, BST_CHECKED);
    EXPECT_EQ(Control(IDC_TUNE_AUTOMATIC).check, BST_UNCHECKED);
    // The receiver's port is closed: nothing on the page takes input.
    EXPECT_EQ(Enabled(), std::vector<bool>(std::size(kTuneControls), false));
    CloseSheet(false);
}

// The port has to be open for this test, because with a closed port the page disables its
// controls. The fake receiver on the pseudo-terminal stands at the other end.
TEST_F(TunePage, SiteListsCascadeAndRadioButtonsEnableTheirLists) {
    PutSites();
    SaveSettings(SavedHelgoland(2));
    PtyPair& pty = LinkPty(1);
    FakeReceiver receiver(pty);
    StartProgram();
    OpenReceiverPort();
    ASSERT_TRUE(driver.ShowPage(kTunePage));
    //                                 auto  freq  site  Tune  fList mList  reg   ctry  bcn
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true, false, false, true, true, true}));

    ASSERT_TRUE(driver.SelectItem(IDC_REGION_LIST, L"North America"));
    EXPECT_EQ(Items(IDC_COUNTRY_LIST), (std::vector<std::wstring>{L"", L"United States"}));
    // Index 0 is the blank item: a new region brings new countries but picks none of them.
    EXPECT_EQ(Control(IDC_COUNTRY_LIST).selection, 0);
    // The beacons stay those of the country picked before.
    EXPECT_EQ(Items(IDC_BEACON_LIST), (std::vector<std::wstring>{L"", L"Helgoland", L"Zeven"}));
    EXPECT_EQ(Control(IDC_BEACON_LIST).text, L"Helgoland");

    ASSERT_TRUE(driver.SelectItem(IDC_COUNTRY_LIST, L"United States"));
    EXPECT_EQ(Items(IDC_BEACON_LIST), (std::vector<std::wstring>{L"", L"Cape Cod"}));
    EXPECT_EQ(Control(IDC_BEACON_LIST).selection, 0);

    ASSERT_TRUE(driver.SelectItem(IDC_REGION_LIST, L""));
    EXPECT_EQ(Items(IDC_COUNTRY_LIST), (std::vector<std::wstring>{L""}));
    // With a blank region the country list keeps its blank item but has no selection at all (-1),
    // unlike the 0 after a real region was picked.
    EXPECT_EQ(Control(IDC_COUNTRY_LIST).selection, -1);
    // Only a pick in the country list refills the beacons, so those of the United States remain
    // even though the region is now blank.
    EXPECT_EQ(Items(IDC_BEACON_LIST), (std::vector<std::wstring>{L"", L"Cape Cod"}));

    ASSERT_TRUE(driver.Click(IDC_TUNE_BY_FREQUENCY));
    // Tune stays enabled because the saved 313.0 kHz and 100 bps are still selected. A blank in
    // either list would disable it in this mode.
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true, true, true, false, false, false}));
    ASSERT_TRUE(driver.Click(IDC_TUNE_AUTOMATIC));
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true, false, false, false, false, false}));

    // A choice not tuned is not kept: the next visit shows the stored mode.
    EXPECT_EQ(Manager().tuneMode.load(), kTuneBySite);
    ASSERT_TRUE(driver.ShowPage(kConfigurePage));
    EXPECT_EQ(Manager().activePage.load(), kConfigurationActive);
    ASSERT_TRUE(driver.ShowPage(kTunePage));
    EXPECT_EQ(Control(IDC_TUNE_BY_SITE).check, BST_CHECKED);
    EXPECT_EQ(Control(IDC_TUNE_AUTOMATIC).check, BST_UNCHECKED);
    CloseSheet(false);
}

// The three tunes run in one session and build on each other: each starts from the selections and
// the stored site that the one before left behind.
TEST_F(TunePage, EachTuneModeTunesTheSimulatorAndReportsIt) {
    PutSites();
    SaveSettings(SavedHelgoland(2));
    StartSimulator();
    StartProgram();
    OpenReceiverPort();
    ASSERT_TRUE(driver.ShowPage(kTunePage));

    ASSERT_TRUE(driver.Click(IDC_TUNE_AUTOMATIC));
    EXPECT_EQ(ClickForMessage(IDC_TUNE), L"Beacon Tuned Successfully!");
    EXPECT_EQ(Manager().tuneMode.load(), kTuneAutomatic);
    // The receiver chooses: frequency and rate are not known yet.
    EXPECT_TRUE(WaitForText(IDC_FREQUENCY_LIST, kTunePage, L""));
    EXPECT_EQ(Control(IDC_MSK_RATE_LIST).text, L"");

    ASSERT_TRUE(driver.Click(IDC_TUNE_BY_FREQUENCY));
    // Both lists need a pick here, as the automatic tune has just blanked them and Tune is
    // disabled while either is blank.
    ASSERT_TRUE(driver.SelectItem(IDC_FREQUENCY_LIST, L"296.5"));
    ASSERT_TRUE(driver.SelectItem(IDC_MSK_RATE_LIST, L"100"));
    EXPECT_EQ(ClickForMessage(IDC_TUNE), L"Beacon Tuned Successfully!");
    EXPECT_EQ(Manager().tuneMode.load(), kTuneByFrequency);
    kvSControllerState site = CopyState(Manager());
    EXPECT_DOUBLE_EQ(site.siteFrequency, 296.5);
    EXPECT_EQ(site.siteMskRate, 100);
    // A tune by frequency belongs to no site, so the identifier becomes 0 and the names become
    // "-", replacing the Helgoland data loaded at the start.
    EXPECT_EQ(site.stationId, 0);
    EXPECT_EQ(site.region, L"-");
    EXPECT_EQ(site.country, L"-");
    // The site lists are not refilled: "-" is none of their items.
    EXPECT_TRUE(WaitForText(IDC_REGION_LIST, kTunePage, L""));
    EXPECT_EQ(Control(IDC_FREQUENCY_LIST).text, L"296.5");

    ASSERT_TRUE(driver.Click(IDC_TUNE_BY_SITE));
    // The picks must go from region to country to beacon, because each of the first two fills the
    // list that the next one selects from.
    ASSERT_TRUE(driver.SelectItem(IDC_REGION_LIST, L"Europe"));
    ASSERT_TRUE(driver.SelectItem(IDC_COUNTRY_LIST, L"Germany"));
    ASSERT_TRUE(driver.SelectItem(IDC_BEACON_LIST, L"Zeven"));
    EXPECT_EQ(ClickForMessage(IDC_TUNE), L"Beacon Tuned Successfully!");
    EXPECT_EQ(Manager().tuneMode.load(), kTuneBySite);
    site = CopyState(Manager());
    EXPECT_EQ(site.beacon, L"Zeven");
    EXPECT_EQ(site.stationId, 495);
    // Frequency and rate come from the catalogue entry for Zeven, not from the 296.5 kHz and 100
    // bps still selected in the other two lists.
    EXPECT_DOUBLE_EQ(site.siteFrequency, 303.5);
    EXPECT_EQ(site.siteMskRate, 200);
    EXPECT_TRUE(WaitForText(IDC_FREQUENCY_LIST, kTunePage, L"303.5"));
    EXPECT_EQ(Control(IDC_MSK_RATE_LIST).text, L"200");
    EXPECT_EQ(Control(IDC_BEACON_LIST).text, L"Zeven");
    CloseSheet(false);
}

TEST_F(TunePage, AnUnacknowledgedTuneReportsFailureAndKeepsTheMode) {
    PutSites();
    SaveSettings(SavedHelgoland(2));
    // The simulator runs but withholds its acknowledgements, so the port opens normally and only
    // the wait for an answer fails.
    StartSimulator({"--drop-acks"});
    StartProgram();
    EXPECT_EQ(ClickForMessage(IDC_OPEN_INPUT),
              L"Able to open port for reading and writing.\nThe receiver did not answer.");
    ASSERT_TRUE(driver.ShowPage(kTunePage));
    ASSERT_TRUE(driver.Click(IDC_TUNE_AUTOMATIC));
    EXPECT_EQ(ClickForMessage(IDC_TUNE), L"Beacon tuning failed. Check beacon port settings.");
    // The saved mode was by site. The mode picked for the tune is stored even though the tune
    // failed.
    EXPECT_EQ(Manager().tuneMode.load(), kTuneAutomatic);
    CloseSheet(false);
}

TEST_F(TunePage, AnEmptyCatalogueOffersNoSiteAndTuningBySiteDoesNothing) {
    // An empty file of the user's is passed over, so the bundled one goes too.
    PutSites("");
    Put("Windows/DGPSSites.csv", "");
    SaveSettings({{"TuneMode", DwordValue(2)}});
    PtyPair& pty = LinkPty(1);
    FakeReceiver receiver(pty);
    StartProgram();
    OpenReceiverPort();
    // Opening the port sends two lines. Waiting for both makes sure the automatic tune has gone
    // out before the page and the mode are examined.
    ASSERT_TRUE(receiver.WaitForLines(2));
    ASSERT_TRUE(driver.ShowPage(kTunePage));

    EXPECT_EQ(Items(IDC_REGION_LIST), (std::vector<std::wstring>{L""}));
    // The region list selects its blank item, while the two lists that depend on it have no
    // selection, just as after picking a blank region by hand.
    EXPECT_EQ(Control(IDC_REGION_LIST).selection, 0);
    for (int id : {IDC_COUNTRY_LIST, IDC_BEACON_LIST}) {
        EXPECT_EQ(Items(id), (std::vector<std::wstring>{L""})) << id;
        EXPECT_EQ(Control(id).selection, -1) << id;
    }
    // The open had no frequency to tune to (the stored site is none): it
    // tuned automatically, and the mode became automatic.
    EXPECT_EQ(Manager().tuneMode.load(), kTuneAutomatic);
    EXPECT_EQ(Control(IDC_TUNE_AUTOMATIC).check, BST_CHECKED);
    ASSERT_TRUE(driver.Click(IDC_TUNE_BY_SITE));
    ASSERT_TRUE(driver.Click(IDC_TUNE));
    // Neither the success nor the failure box appears, so the click ended before any tune was
    // attempted.
    EXPECT_TRUE(View().messageBoxes.empty());
    // The next tune's line follows the open's at once: the click sent nothing.
    ASSERT_TRUE(driver.Click(IDC_TUNE_AUTOMATIC));
    EXPECT_EQ(ClickForMessage(IDC_TUNE), L"Beacon Tuned Successfully!");
    // The first two lines belong to the open, the third to the automatic tune just made. A tune by
    // site would have put another line between them.
    EXPECT_EQ(receiver.Lines(), (std::vector<std::string>{"$PCSI,1,0", "$GPMSK,,A,,A,1", "$GPMSK,,A,,A,1"}));
    EXPECT_EQ(driver.MessageBoxShows(), 2) << "the open's box and the tune's";
    CloseSheet(false);
}

// Mode 7 matches no radio button, which shows how the page and the tune each treat a value outside
// the known three.
TEST_F(TunePage, AnUnknownStoredModeChecksNothingAndTunesBySite) {
    PutSites();
    SaveSettings(SavedHelgoland(7));
    PtyPair& pty = LinkPty(1);
    FakeReceiver receiver(pty);
    StartProgram();
    OpenReceiverPort();
    ASSERT_TRUE(driver.ShowPage(kTunePage));
    for (int id : {IDC_TUNE_AUTOMATIC, IDC_TUNE_BY_FREQUENCY, IDC_TUNE_BY_SITE})
        EXPECT_EQ(Control(id).check, BST_UNCHECKED) << id;
    // No mode is checked, so all five lists are disabled, yet Tune itself remains available.
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true, false, false, false, false, false}));

    // Drops the lines sent while the port was opened, so that the comparison below sees the tune
    // alone.
    receiver.Clear();
    EXPECT_EQ(ClickForMessage(IDC_TUNE), L"Beacon Tuned Successfully!");
    // Tuning with no button checked falls through to by site and replaces the stored 7. The line
    // sent carries Helgoland's 313.0 kHz and 100 bps from the lists' saved selection.
    EXPECT_EQ(Manager().tuneMode.load(), kTuneBySite);
    EXPECT_EQ(receiver.Lines(), (std::vector<std::string>{"$GPMSK,313.0,M,100,M,1"}));
    CloseSheet(false);
}

TEST_F(TunePage, OffGridSiteAndBlankItemsTuneAsChosen) {
    PutSites();
    // Not in the catalogue: the stored values stand. 283.45 kHz lies off the
    // list's 0.5 kHz grid, and 50 bps is not offered.
    SaveSettings({{"TuneMode", DwordValue(1)},
                  {"Frequency", DwordValue(28345)},
                  {"MSK", DwordValue(50)},
                  {"Beacon", TextValue("Offgrid")}});
    PtyPair& pty = LinkPty(1);
    FakeReceiver receiver(pty);
    StartProgram();
    OpenReceiverPort();
    ASSERT_TRUE(driver.ShowPage(kTunePage));
    // The stored 283.45 kHz ends up on the 283.5 item, whereas 50 bps has no counterpart in the
    // list and shows as blank.
    EXPECT_EQ(Control(IDC_FREQUENCY_LIST).text, L"283.5");
    EXPECT_EQ(Control(IDC_MSK_RATE_LIST).text, L"");
    EXPECT_EQ(Control(IDC_TUNE_BY_FREQUENCY).check, BST_CHECKED);

    // A blank item is nothing to tune to: Tune is disabled while one is
    // selected, and a tune to 0.0 kHz at 0 bps is never sent.
    EXPECT_FALSE(Control(IDC_TUNE).enabled) << "the rate is blank";
    // From here one condition changes at a time: a rate makes Tune available, a blank frequency
    // takes it away, and automatic mode restores it while the frequency is still blank.
    ASSERT_TRUE(driver.SelectItem(IDC_MSK_RATE_LIST, L"100"));
    EXPECT_TRUE(Control(IDC_TUNE).enabled);
    ASSERT_TRUE(driver.SelectItem(IDC_FREQUENCY_LIST, L""));
    EXPECT_FALSE(Control(IDC_TUNE).enabled) << "the frequency is blank";
    ASSERT_TRUE(driver.Click(IDC_TUNE_AUTOMATIC));
    EXPECT_TRUE(Control(IDC_TUNE).enabled) << "automatic tunes need no frequency";
    ASSERT_TRUE(driver.Click(IDC_TUNE_BY_FREQUENCY));
    // Only the frequency has to be picked again. The 100 bps chosen earlier survives the change of
    // mode and back, as the line sent below shows.
    ASSERT_TRUE(driver.SelectItem(IDC_FREQUENCY_LIST, L"300.0"));
    receiver.Clear();
    EXPECT_EQ(ClickForMessage(IDC_TUNE), L"Beacon Tuned Successfully!");
    // The values on the wire are the selected ones, not the stored 283.45 kHz and 50 bps.
    EXPECT_EQ(receiver.Lines(), (std::vector<std::string>{"$GPMSK,300.0,M,100,M,1"}));
    CloseSheet(false);
}
