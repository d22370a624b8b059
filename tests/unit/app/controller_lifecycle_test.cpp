// The controller's Start and Stop with real threads, and its named events as
// other processes reach them through ostrel-event.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/beacon_manager.h"
#include "platform/kernel/events.h"
#include "res/resource_ids.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/app/controller_test_support.h"
#include "tests/unit/sim/sim_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool ThreadEnded(HANDLE thread) { return WaitForThreadEnd(thread, 0) != 0; }
bool IsSignalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

void ExpectStopped(kvCBeaconManager& manager) {
    EXPECT_FALSE(manager.running);
    EXPECT_TRUE(ThreadEnded(manager.statusThread.threadHandle));
    EXPECT_TRUE(ThreadEnded(manager.readerThread.threadHandle));
    EXPECT_FALSE(manager.receiver.outputPort->IsOpen());
    EXPECT_TRUE(manager.catalogue.allSites.empty());
    EXPECT_TRUE(manager.catalogue.sitesById.empty());
    EXPECT_TRUE(manager.catalogue.sitesByRegion.empty());
}

// Set in the killed run of the test below: this program started again, to
// hold a started controller until it is killed (main, at the end).
constexpr char kChildReadyVariable[] = "OSTREL_TEST_CHILD_READY";

}  // namespace

TEST(ControllerLifecycle, StopWithThePortClosedEndsBothThreadsAndEmptiesTheCatalogue) {
    TempPrefix prefix;
    WriteSiteFile(prefix, kTwoSiteCatalogue);
    auto manager = std::make_unique<kvCBeaconManager>();
    ASSERT_TRUE(manager->Start());
    EXPECT_EQ(manager->catalogue.allSites.size(), 2u);
    ASSERT_TRUE(WaitUntil([&] { return manager->statusThread.running != 0; }));
    {
        std::lock_guard lock(manager->stateLock);
        manager->currentSite.SetBeacon(L"Last site");
    }

    EXPECT_EQ(manager->Stop(), 0);
    ExpectStopped(*manager);
    EXPECT_NE(prefix.DebugLog().find("[DGPS] kvCBeaconReaderThread::Execute ending\n"), std::string::npos);
    EXPECT_EQ(CopyState(*manager).beacon, L"Last site") << "the current site outlives the catalogue";

    // A second Stop finds nothing to do: no retune, no waits.
    auto begin = Clock::now();
    EXPECT_EQ(manager->Stop(), 0);
    EXPECT_LT(Clock::now() - begin, 1500ms);
    ExpectStopped(*manager);
    EXPECT_EQ(CopyState(*manager).beacon, L"Last site");
}

TEST(ControllerLifecycle, StartWithoutASiteFileStillRunsBothThreads) {
    TempPrefix prefix;
    auto manager = std::make_unique<kvCBeaconManager>();
    ASSERT_TRUE(manager->Start());
    EXPECT_TRUE(manager->catalogue.allSites.empty());
    EXPECT_TRUE(WaitUntil([&] { return manager->statusThread.running != 0; }));
    EXPECT_FALSE(ThreadEnded(manager->readerThread.threadHandle));
    EXPECT_TRUE(manager->statusThreadStarted);
    EXPECT_TRUE(manager->readerThreadStarted);
    manager->Stop();
}

TEST(ControllerLifecycle, StopWithTheSimulatorConnectedRetunesWithStatusIntervalZeroFirst) {
    TempPrefix prefix;
    WriteSiteFile(prefix, kTwoSiteCatalogue);
    const std::string stations = prefix.Path() + "/sim-stations.csv";
    WriteFileText(stations, kTwoSiteCatalogue);
    SimProcess sim({"--port", "COM1:", "--sites", stations, "--search-seconds", "1"});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    auto manager = std::make_unique<kvCBeaconManager>();
    manager->instance = OstrelModule();
    InstallWindowShell(*manager);
    manager->activePage = kTuneActive;
    ASSERT_TRUE(manager->Start());
    ASSERT_TRUE(OpenReceiverPort(*manager));
    ASSERT_TRUE(manager->SelectSiteById(452));
    manager->tuneMode = kTuneBySite;
    ASSERT_TRUE(manager->Tune(1));  // status sentences every second from now on

    auto begin = Clock::now();
    manager->Stop();
    EXPECT_LT(Clock::now() - begin, 1900ms) << "the release tune ends with its acknowledgement";
    ExpectStopped(*manager);

    // The receiver was told to stop reporting: nothing new arrives.
    SimClient client(prefix.Path() + "/dosdevices/com1");
    ASSERT_TRUE(client.IsOpen());
    client.LinesWithin(300ms);  // whatever was still on its way
    for (const std::string& line : client.LinesWithin(2500ms))
        EXPECT_EQ(line.find("$CRMSS"), std::string::npos) << line;
}

// A receiver that never acknowledges still gets the whole settle time and
// the reply wait at stop, no more.
TEST(ControllerLifecycle, StopWithASilentReceiverKeepsTheReleaseBound) {
    TempPrefix prefix;
    WriteSiteFile(prefix, kTwoSiteCatalogue);
    const std::string stations = prefix.Path() + "/sim-stations.csv";
    WriteFileText(stations, kTwoSiteCatalogue);
    SimProcess sim({"--port", "COM1:", "--sites", stations, "--drop-acks"});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    auto manager = std::make_unique<kvCBeaconManager>();
    manager->instance = OstrelModule();
    InstallWindowShell(*manager);
    ASSERT_TRUE(manager->Start());
    ASSERT_TRUE(OpenReceiverPort(*manager));

    auto begin = Clock::now();
    manager->Stop();
    const auto took = Clock::now() - begin;
    EXPECT_GE(took, 4000ms) << "the settle time and the reply wait";
    EXPECT_LT(took, 6000ms);
    ExpectStopped(*manager);
}

TEST(ControllerLifecycle, UpdateEventFromAnotherProcessIsTakenAtOnce) {
    TempPrefix prefix;
    auto manager = std::make_unique<kvCBeaconManager>();
    ASSERT_TRUE(manager->Start());
    ASSERT_TRUE(WaitUntil([&] { return manager->statusThread.running != 0; }));
    ASSERT_EQ(RunEventTool({"set", "kvOstrel.UpdateEvent"}), 0);
    // The monitor resets the event after the poll it asked for.
    EXPECT_TRUE(WaitUntil([&] { return !IsSignalled(manager->statusThread.updateEvent); }));
    EXPECT_FALSE(ThreadEnded(manager->statusThread.threadHandle));
    manager->Stop();
}

TEST(ControllerLifecycle, TerminateEventFromAnotherProcessEndsTheMonitor) {
    TempPrefix prefix;
    auto manager = std::make_unique<kvCBeaconManager>();
    ASSERT_TRUE(manager->Start());
    ASSERT_TRUE(WaitUntil([&] { return manager->statusThread.running != 0; }));
    ASSERT_EQ(RunEventTool({"set", "kvOstrel.TerminateEvent"}), 0);
    EXPECT_EQ(RunEventTool({"wait", "Beacon_Status_Thread_Done", "--timeout", "3000"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return ThreadEnded(manager->statusThread.threadHandle); }));
    EXPECT_FALSE(ThreadEnded(manager->readerThread.threadHandle));

    // The outside waiter took the done signal; Stop sees the monitor has
    // ended and does not wait 2000 ms for it.
    auto begin = Clock::now();
    manager->Stop();
    EXPECT_LT(Clock::now() - begin, 1500ms);
    ExpectStopped(*manager);
}

TEST(ControllerLifecycle, AnotherPrefixSeesNoneOfTheEvents) {
    TempPrefix prefix;
    auto manager = std::make_unique<kvCBeaconManager>();
    ASSERT_TRUE(manager->Start());
    {
        TempPrefix other;  // points OSTREL_PREFIX elsewhere for the tools
        EXPECT_EQ(RunEventTool({"set", "kvOstrel.TerminateEvent"}), 0);
        EXPECT_EQ(RunEventTool({"wait", "Beacon_Status_Thread_Done", "--timeout", "300"}), 1);
    }
    ::setenv("OSTREL_PREFIX", prefix.Path().c_str(), 1);
    ::setenv("OSTREL_DEBUG_LOG", (prefix.Path() + "/debug.log").c_str(), 1);
    EXPECT_FALSE(IsSignalled(manager->statusThread.terminateEvent));
    EXPECT_FALSE(ThreadEnded(manager->statusThread.threadHandle));
    manager->Stop();
}

TEST(ControllerLifecycle, NewRunAfterAKilledOneStartsClean) {
    TempPrefix prefix;
    const std::string ready = prefix.Path() + "/child-ready";
    std::string program = "/proc/self/exe";
    char* argv[] = {program.data(), nullptr};
    ::setenv(kChildReadyVariable, ready.c_str(), 1);
    pid_t child = -1;
    int spawned = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
    ::unsetenv(kChildReadyVariable);
    ASSERT_EQ(spawned, 0);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(ready); }, 30s));

    // The old run's monitor is told to end, and it does: its terminate event
    // is signalled when the run dies.
    EXPECT_EQ(RunEventTool({"set", "kvOstrel.TerminateEvent"}), 0);
    EXPECT_EQ(RunEventTool({"wait", "Beacon_Status_Thread_Done", "--timeout", "3000"}), 0);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    auto manager = std::make_unique<kvCBeaconManager>();
    ASSERT_TRUE(manager->Start());
    EXPECT_FALSE(IsSignalled(manager->statusThread.terminateEvent));
    EXPECT_TRUE(WaitUntil([&] { return manager->statusThread.running != 0; }));
    ASSERT_EQ(RunEventTool({"set", "kvOstrel.UpdateEvent"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsSignalled(manager->statusThread.updateEvent); }));
    EXPECT_FALSE(ThreadEnded(manager->statusThread.threadHandle));
    manager->Stop();
}

// The killed run is no test case of its own (it would be listed as one that
// did not run): with kChildReadyVariable set this program starts a
// controller, says so, and waits to be killed.
int main(int argc, char** argv) {
    if (const char* ready = std::getenv(kChildReadyVariable)) {
        auto manager = std::make_unique<kvCBeaconManager>();
        if (!manager->Start()) return 1;
        WriteFileText(ready, "started");
        // The parent kills us; give up if it never does.
        std::this_thread::sleep_for(60s);
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
