// The controller's reports on every page: the history and the published
// status follow the receiver while the Status page's fields rest, and the
// History page hears of each report only while it is shown.
#include <gtest/gtest.h>

#include "app/status_publisher.h"
#include "res/resource_ids.h"
#include "tests/support/sim_process.h"
#include "tests/unit/app/controller_test_support.h"

namespace {

using namespace std::chrono_literals;

// Checks where a receiver report goes on each page of the controller. The fixture starts a
// simulator and a controller tuned to station 452, and the tests switch activePage and compare
// three outlets: the history in the manager, the statuses handed to this observer, and the window
// messages held by the recorder. Observer and recorder are drained before a measurement, so what
// they hold afterwards belongs to the page under test. The mutex lets the test take the statuses
// while the controller's threads may be adding more.
class kvCStatusRecord final : public kvIStatusObserver {
public:
    void SignalStatusRead(const kvSPublishedStatus& status) override {
        std::lock_guard lock(mutex);
        statuses.push_back(status);
    }
    std::vector<kvSPublishedStatus> Taken() {
        std::lock_guard lock(mutex);
        return std::exchange(statuses, {});
    }

private:
    std::mutex mutex;
    std::vector<kvSPublishedStatus> statuses;
};

class ReportsOnEveryPage : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSiteFile(prefix, kTwoSiteCatalogue);
        const std::string stations = prefix.Path() + "/MyDevice/DGPSSites.csv";
        // The simulator loads the same catalogue file that was just written, so that file has to
        // exist before the process starts.
        sim = std::make_unique<SimProcess>(
            std::vector<std::string>{"--port", "COM1:", "--sites", stations, "--search-seconds", "1"});
        ASSERT_TRUE(sim->Started()) << sim->Error();
        manager = std::make_unique<kvCBeaconManager>();
        manager->instance = OstrelModule();
        manager->mainWindow = recorder.Window();
        InstallWindowShell(*manager);
        auto observer = std::make_unique<kvCStatusRecord>();
        // The plain pointer has to be taken before the move, because the manager owns the observer
        // from then on.
        published = observer.get();
        manager->statusObserver = std::move(observer);
        manager->activePage = kTuneActive;
        ASSERT_TRUE(manager->Start());
        ASSERT_TRUE(OpenReceiverPort(*manager));
        ASSERT_TRUE(manager->SelectSiteById(452));  // Skagen, 296.5 kHz at 200 bps
        manager->tuneMode = kTuneBySite;
        ASSERT_TRUE(manager->Tune(1));
    }
    void TearDown() override {
        // The manager is still null when the simulator failed to start, since the assertion in
        // SetUp returns before creating it.
        if (manager) CloseReceiverPort(*manager);
        manager.reset();
        sim.reset();
    }

    TempPrefix prefix;
    kvCMessageRecorder recorder;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<kvCBeaconManager> manager;
    // Not owned: it points into the manager's observer and is dangling once TearDown has reset the
    // manager.
    kvCStatusRecord* published = nullptr;
};

TEST_F(ReportsOnEveryPage, HistoryAndStatusFollowTheReceiverWhileTheStatusFieldsRest) {
    for (LONG page : {kConfigurationActive, kTuneActive, kHistoryActive}) {
        SCOPED_TRACE(page);
        manager->activePage = page;
        {
            std::lock_guard lock(manager->stateLock);
            manager->signalToNoise = -99;  // what only a Status-page poll would change
        }
        // Drops what the previous page left behind; otherwise its messages and statuses would be
        // counted for this page.
        recorder.Take();
        published->Taken();
        const std::size_t before = manager->history.Size();
        // Locked on Skagen within a few seconds; each report one second apart.
        ASSERT_TRUE(WaitUntil([&] {
            // Ten minutes is far longer than the test runs, so the span leaves out none of its
            // reports and the size can be compared with the earlier count.
            const kvSHistoryCopy copy = manager->history.Since(std::chrono::steady_clock::now(), 10min);
            return copy.reports.size() >= before + 2 && copy.reports.back().locked;
        }, 30s));
        const kvSHistoryCopy copy = manager->history.Since(std::chrono::steady_clock::now(), 10min);
        const kvSHistoryReport& last = copy.reports.back();
        // Hundredths of a kHz: 296.5 kHz is held as 29650.
        EXPECT_EQ(last.frequencyCentiKHz, 29650);
        EXPECT_EQ(last.bitRate, 200);
        EXPECT_EQ(last.stationId, 452);
        // A report holds only an index into the copy's own table of station names.
        EXPECT_EQ(copy.stations[last.station], L"Skagen");
        EXPECT_FALSE(last.namedByReceiver);  // the user chose the site
        EXPECT_NEAR(static_cast<double>(last.wallMs), static_cast<double>(HistoryMs(std::chrono::system_clock::now())),
                    10000.0);
        // The sentinel survived, so the reports reached the history without touching the Status
        // page's field.
        EXPECT_EQ(CopyState(*manager).signalToNoise, -99);

        const std::vector<kvSPublishedStatus> statuses = published->Taken();
        ASSERT_FALSE(statuses.empty());
        EXPECT_DOUBLE_EQ(statuses.back().frequencyKHz, 296.5);
        EXPECT_EQ(statuses.back().station.value_or(""), "Skagen");
        EXPECT_EQ(statuses.back().stationFrom.value_or(""), "site");

        const std::vector<UINT> posted = recorder.Take();
        const bool historyTold = std::count(posted.begin(), posted.end(), WM_HISTORY_CHANGED) > 0;
        EXPECT_EQ(historyTold, page == kHistoryActive);
        EXPECT_EQ(std::count(posted.begin(), posted.end(), WM_STATUS_CHANGED), 0);
    }
}

TEST_F(ReportsOnEveryPage, TheStatusPagePublishesOnceAReportAndFeedsTheHistory) {
    manager->activePage = kStatusActive;
    ASSERT_TRUE(WaitUntil([&] { return CopyState(*manager).locked != 0; }, 30s));
    published->Taken();
    // A report may land between emptying the observer and reading this size, which is one way the
    // two counts can differ by one.
    const std::size_t before = manager->history.Size();
    ASSERT_TRUE(WaitUntil([&] { return manager->history.Size() >= before + 3; }, 30s));
    const std::size_t reports = manager->history.Size() - before;
    const std::size_t statuses = published->Taken().size();
    // One publication per report, give or take the one under way.
    EXPECT_LE(statuses, reports + 1);
    // Adding on the left avoids an unsigned subtraction that would wrap at zero; with 3 reports, 2
    // to 4 statuses pass.
    EXPECT_GE(statuses + 1, reports);
}

TEST_F(ReportsOnEveryPage, TheHistoryPageIsToldThroughASilence) {
    manager->activePage = kHistoryActive;
    CloseReceiverPort(*manager);
    // Emptied after the port is closed, so a message found below was posted during the silence.
    recorder.Take();
    // No report comes now; the page is still told, so its time axis moves on.
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<UINT> posted = recorder.Take();
        return std::count(posted.begin(), posted.end(), WM_HISTORY_CHANGED) > 0;
    }, 20s));
}

}  // namespace
