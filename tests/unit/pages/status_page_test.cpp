// The Status page, driven headless through the whole program: its fields for
// the controller's values (set directly and announced with the controller's
// own notifications), and live from the simulator.
#include "platform/kernel/events.h"
#include "platform/kernel/threads.h"
#include "tests/unit/pages/page_fixture.h"

namespace {

class StatusPage : public PageTest {
protected:
    // Sets the controller's state as a poll would and announces it.
    void SetReceiverState(double frequency, LONG mskRate, LONG signalStrength, LONG signalToNoise) {
        {
            std::lock_guard lock(Manager().stateLock);
            Manager().frequency = frequency;
            Manager().mskRate = mskRate;
            Manager().signalStrength = signalStrength;
            Manager().signalToNoise = signalToNoise;
        }
        PostMessageW(Manager().mainWindow, WM_STATUS_CHANGED, 0, 0);
    }
    void SetSite(const wchar_t* beacon, DWORD stationId) {
        {
            std::lock_guard lock(Manager().stateLock);
            Manager().currentSite.SetBeacon(beacon);
            Manager().currentSite.SetStationId(stationId);
        }
        PostMessageW(Manager().mainWindow, WM_SITE_CHANGED, 0, 0);
    }
    // The page's field; the driver runs its read after the posted
    // notifications have been dispatched.
    std::wstring Field(int id) { return Text(id, kStatusPage); }

    // Ends the status monitor as another program may, through its named
    // terminate event, so no poll overwrites the state the test sets.
    void EndStatusMonitor() {
        HANDLE terminate = CreateEventW(nullptr, TRUE, FALSE, L"kvOstrel.TerminateEvent");
        ASSERT_TRUE(terminate);
        SetEvent(terminate);
        EXPECT_TRUE(WaitForThreadEnd(Manager().statusThread.threadHandle, 10000));
        CloseHandle(terminate);
    }
};

}  // namespace

TEST_F(StatusPage, ClosedPortShowsSiteAndTuningButNoHealth) {
    PutSites();
    SaveSettings({{"SID", DwordValue(491)}, {"Frequency", DwordValue(31300)}, {"MSK", DwordValue(100)}});
    StartProgram();
    ASSERT_TRUE(driver.ShowPage(kStatusPage));
    EXPECT_EQ(Manager().activePage.load(), kStatusActive);
    // Everything is filled at once on the first visit.
    EXPECT_EQ(Field(IDC_SITE), L"Helgoland");
    EXPECT_EQ(Field(IDC_STATION_ID), L"491");
    EXPECT_EQ(Field(IDC_FREQUENCY), L"313.0 kHz");
    EXPECT_EQ(Field(IDC_MSK_RATE), L"100 bps");
    EXPECT_EQ(Field(IDC_LOCKED), L"Port Closed");
    EXPECT_EQ(Field(IDC_SIGNAL_STRENGTH), L"N/A");
    EXPECT_EQ(Field(IDC_SIGNAL_TO_NOISE), L"N/A");

    struct SiteCase {
        const char* legend;
        const wchar_t* beacon;
        DWORD stationId;
        const wchar_t* site;
        const wchar_t* station;
    } sites[] = {
        {"what a tune by frequency leaves", L"-", 0, L"None", L"None"},
        {"no name", L"", 65535, L"None", L"65535"},
        {"a name that begins with a hyphen", L"-Vest", 1, L"-Vest", L"1"},
        {"a name", L"Zeven", 495, L"Zeven", L"495"},
    };
    for (const SiteCase& c : sites) {
        SCOPED_TRACE(c.legend);
        SetSite(c.beacon, c.stationId);
        EXPECT_EQ(Field(IDC_SITE), c.site);
        EXPECT_EQ(Field(IDC_STATION_ID), c.station);
    }

    // A value outside the offered band or rates leaves the field as it was.
    struct TuningCase {
        const char* legend;
        double frequency;
        LONG mskRate;
        const wchar_t* frequencyText;
        const wchar_t* rateText;
    } tunings[] = {
        {"inside", 300.0, 150, L"300.0 kHz", L"150 bps"},
        {"the band's low end and the lowest rate", 283.5, 100, L"283.5 kHz", L"100 bps"},
        {"just below the band, a rate of 50", 283.4, 50, L"283.5 kHz", L"100 bps"},
        {"the band's high end and the highest rate", 325.0, 200, L"325.0 kHz", L"200 bps"},
        {"just above the band and the rates", 325.1, 201, L"325.0 kHz", L"200 bps"},
        {"after an automatic tune", 0.0, 0, L"325.0 kHz", L"200 bps"},
        {"a negative rate", 298.0, -1, L"298.0 kHz", L"200 bps"},
    };
    for (const TuningCase& c : tunings) {
        SCOPED_TRACE(c.legend);
        SetReceiverState(c.frequency, c.mskRate, 30, 20);
        EXPECT_EQ(Field(IDC_FREQUENCY), c.frequencyText);
        EXPECT_EQ(Field(IDC_MSK_RATE), c.rateText);
        EXPECT_EQ(Field(IDC_LOCKED), L"Port Closed") << "health waits for an open port";
    }
    CloseSheet(false);
}

TEST_F(StatusPage, HealthClampsNegativeValuesAndLocksFromSeven) {
    PutSites();
    PtyPair& pty = LinkPty(1);
    FakeReceiver receiver(pty);
    StartProgram();
    OpenReceiverPort();
    ASSERT_TRUE(driver.ShowPage(kStatusPage));
    EndStatusMonitor();

    struct HealthCase {
        const char* legend;
        LONG signalStrength;
        LONG signalToNoise;
        const wchar_t* strengthText;
        const wchar_t* noiseText;
        const wchar_t* locked;
    } cases[] = {
        {"just below the lock", 20, 6, L"20", L"6", L"No"},
        {"the lock threshold", 21, 7, L"21", L"7", L"Yes"},
        {"negative values show as 0", -5, -3, L"0", L"0", L"No"},
        {"a strong signal", 45, 30, L"45", L"30", L"Yes"},
    };
    for (const HealthCase& c : cases) {
        SCOPED_TRACE(c.legend);
        SetReceiverState(313.0, 100, c.signalStrength, c.signalToNoise);
        EXPECT_EQ(Field(IDC_SIGNAL_STRENGTH), c.strengthText);
        EXPECT_EQ(Field(IDC_SIGNAL_TO_NOISE), c.noiseText);
        EXPECT_EQ(Field(IDC_LOCKED), c.locked);
    }

    // The fields stay as last shown while another page is active, and the
    // next visit draws them again: now the port is closed.
    ASSERT_TRUE(driver.ShowPage(kConfigurePage));
    EXPECT_EQ(ClickForMessage(IDC_OPEN_INPUT), L"Port closed for reading and writing.");
    EXPECT_EQ(Field(IDC_LOCKED), L"Yes");
    ASSERT_TRUE(driver.ShowPage(kStatusPage));
    EXPECT_EQ(Field(IDC_LOCKED), L"Port Closed");
    EXPECT_EQ(Field(IDC_SIGNAL_STRENGTH), L"N/A");
    EXPECT_EQ(Field(IDC_SIGNAL_TO_NOISE), L"N/A");
    CloseSheet(false);
}

TEST_F(StatusPage, ShowsTheStationTheSimulatorLocksOn) {
    PutSites();
    StartSimulator();
    StartProgram();
    OpenReceiverPort();  // tunes automatically: nothing saved
    ASSERT_TRUE(driver.ShowPage(kStatusPage));

    // The status polls run while this page is shown; in automatic mode the
    // station locked on is looked up by its identifier.
    const std::vector<std::pair<std::wstring, std::wstring>> stations = {
        {L"Helgoland", L"491"}, {L"Zeven", L"495"}, {L"Skagen", L"451"}, {L"Cape Cod", L"838"}};
    bool identified = driver.WaitFor(
        [&](const kvSUiView& view) {
            auto field = [&](int id) {
                std::optional<kvSControlView> control = Driver::ControlOf(view, id, kStatusPage);
                return control ? control->text : std::wstring();
            };
            if (field(IDC_LOCKED) != L"Yes") return false;
            for (const auto& [beacon, id] : stations)
                if (field(IDC_SITE) == beacon && field(IDC_STATION_ID) == id) return true;
            return false;
        });
    EXPECT_TRUE(identified) << "site " << testing::PrintToString(Field(IDC_SITE)) << ", locked "
                            << testing::PrintToString(Field(IDC_LOCKED));
    std::wstring frequency = Field(IDC_FREQUENCY);
    EXPECT_EQ(frequency.size(), std::wstring(L"313.0 kHz").size()) << testing::PrintToString(frequency);
    EXPECT_GE(WideToLong(Field(IDC_SIGNAL_TO_NOISE).c_str()), 7);
    CloseSheet(true);
}
