// The status monitor thread, run for real, with its named events set from
// this process and from another one (the ostrel-event tool).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/events.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/threads.h"
#include "receiver/status_thread.h"
#include "tests/support/temp_prefix.h"

namespace {

using Clock = std::chrono::steady_clock;

int RunEventTool(const std::string& arguments) {
    int status = std::system((std::string(OSTREL_EVENT_PATH) + " " + arguments).c_str());
    // -1 stands for a command that did not exit normally; it differs from the 0 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A time-out of 0 asks without waiting. This suits the update event, which is opened with manual
// reset; on an auto-reset event such as done, asking would also use up the signal.
bool IsSignalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// Records every poll: when it ran and whether the update event was set then
// (it is reset only after a poll it caused).
class StatusThreadTest : public ::testing::Test {
protected:
    struct Poll {
        Clock::time_point at;
        bool byUpdate;
    };

    void SetUp() override {
        // The callback goes through the virtual OnPoll, so a derived fixture can change what a
        // poll does.
        monitor = std::make_unique<kvCBeaconStatusThread>([this] { OnPoll(); });
        update = CreateEventW(nullptr, TRUE, FALSE, L"kvOstrel.UpdateEvent");
        // Auto-reset, so one successful wait takes the signal and a second wait shows whether it
        // was set again.
        done = CreateEventW(nullptr, FALSE, FALSE, L"Beacon_Status_Thread_Done");
    }
    void TearDown() override {
        // Goes before the handles are closed, because a poll of the monitor still tests the update
        // event.
        monitor.reset();
        CloseHandle(update);
        CloseHandle(done);
    }

    virtual void OnPoll() {
        // Polls are recorded on the monitor's thread and read on the test's.
        std::lock_guard lock(mutex);
        polls.push_back({Clock::now(), IsSignalled(update)});
    }
    std::vector<Poll> Polls() {
        std::lock_guard lock(mutex);
        // Returns a copy, so callers can walk it without the lock while further polls are added.
        return polls;
    }
    std::size_t PollCount() { return Polls().size(); }
    std::size_t UpdatePollCount() {
        std::size_t count = 0;
        for (const Poll& poll : Polls()) count += poll.byUpdate ? 1 : 0;
        return count;
    }

    TempPrefix prefix;
    std::unique_ptr<kvCBeaconStatusThread> monitor;
    HANDLE update = nullptr;
    HANDLE done = nullptr;
    std::mutex mutex;
    std::vector<Poll> polls;
};

TEST_F(StatusThreadTest, PollsEveryHalfSecondUntilStopped) {
    ASSERT_TRUE(monitor->StartThread());
    ASSERT_TRUE(WaitUntil([&] { return PollCount() >= 4; }));
    std::vector<Poll> seen = Polls();
    // 50 ms of slack below the half second. Four polls give at least three gaps to check.
    for (std::size_t at = 1; at < seen.size(); ++at)
        EXPECT_GE(seen[at].at - seen[at - 1].at, std::chrono::milliseconds(450)) << "poll " << at;

    monitor->RequestStop();
    ASSERT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
    // Taken once done is set and compared after the thread has ended, so a poll after the signal
    // would show.
    std::size_t last = PollCount();
    EXPECT_FALSE(monitor->running);
    ASSERT_TRUE(WaitForThreadEnd(monitor->threadHandle, 5000));
    EXPECT_EQ(PollCount(), last);
}

// Watching the reader's report event: one poll per report, as it comes,
// and a poll after a quiet spell, so a receiver gone silent is still read.
TEST_F(StatusThreadTest, WatchingReportsPollsOncePerReportAndAfterAQuietSpell) {
    // Auto-reset, so each SetEvent lets one wait through and causes one poll.
    HANDLE report = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(report, nullptr);
    monitor->WatchReports(report);
    ASSERT_TRUE(monitor->StartThread());
    ASSERT_TRUE(WaitUntil([&] { return monitor->running != 0; }));
    const auto start = Clock::now();
    for (std::size_t reports = 1; reports <= 3; ++reports) {
        ASSERT_TRUE(SetEvent(report));
        // The poll is awaited before the next report, because setting an event that is already set
        // leaves no second signal, and two reports would merge into one poll.
        ASSERT_TRUE(WaitUntil([&] { return PollCount() >= reports; }));
    }
    // On a slow machine a quiet spell's poll may rightly have come already, so the exact count is
    // checked only while less than 1200 ms have gone by.
    const bool withinQuietSpell = Clock::now() - start < std::chrono::milliseconds(1200);
    if (withinQuietSpell) {
        EXPECT_EQ(PollCount(), 3u) << "no poll but the reports'";
    }
    const Clock::time_point lastReportPoll = Polls().back().at;
    ASSERT_TRUE(WaitUntil([&] { return PollCount() >= 4; }));
    // Index 3 is the fourth poll, the first that no report caused.
    EXPECT_GE(Polls()[3].at - lastReportPoll, std::chrono::milliseconds(1400)) << "the quiet spell's poll";
    monitor->RequestStop();
    ASSERT_TRUE(WaitForThreadEnd(monitor->threadHandle, 5000));
    // Closed only after the thread that waits on it has ended.
    CloseHandle(report);
}

TEST_F(StatusThreadTest, UpdateSetByAnotherProgramGivesOnePollAndIsReset) {
    // Set before the thread waits, so the first wait must see it.
    ASSERT_EQ(RunEventTool("set kvOstrel.UpdateEvent"), 0);
    ASSERT_TRUE(monitor->StartThread());
    ASSERT_TRUE(WaitUntil([&] { return PollCount() >= 1; }));
    EXPECT_TRUE(Polls().front().byUpdate);
    // The reset follows the poll, so it may come a little after the poll is counted.
    ASSERT_TRUE(WaitUntil([&] { return !IsSignalled(update); }));

    // Once idle again, the following polls come from time-outs.
    ASSERT_TRUE(WaitUntil([&] { return PollCount() >= 3; }));
    // Of three or more polls only the first had the event set; a missing reset would mark the
    // later ones too.
    EXPECT_EQ(UpdatePollCount(), 1u);
}

TEST_F(StatusThreadTest, TerminateSetByAnotherProgramEndsMonitorAndSignalsDone) {
    ASSERT_TRUE(monitor->StartThread());
    ASSERT_TRUE(WaitUntil([&] { return PollCount() >= 1; }));
    ASSERT_EQ(RunEventTool("set kvOstrel.TerminateEvent"), 0);
    // The tool's wait takes the auto-reset done signal, so this test goes on with the thread's
    // handle and not with done.
    EXPECT_EQ(RunEventTool("wait Beacon_Status_Thread_Done --timeout 5000"), 0);
    ASSERT_TRUE(WaitForThreadEnd(monitor->threadHandle, 5000));
    EXPECT_FALSE(monitor->running);
}

TEST_F(StatusThreadTest, TerminateAndUpdateTogetherEndWithoutPoll) {
    // Both are set before the thread starts, so its first wait finds both, and terminate has to
    // win over update.
    SetEvent(monitor->terminateEvent);
    SetEvent(monitor->updateEvent);
    ASSERT_TRUE(monitor->StartThread());
    ASSERT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(WaitForThreadEnd(monitor->threadHandle, 5000));
    EXPECT_EQ(PollCount(), 0u);
}

// The first poll blocks until released, so the stop request lands inside it.
class StatusThreadBlockedPollTest : public StatusThreadTest {
protected:
    void TearDown() override {
        {
            std::lock_guard lock(gateMutex);
            // Opens the gate even if the test broke off at a failed ASSERT; otherwise the thread
            // would still be held in OnPoll when the base class destroys the monitor.
            released = true;
            gateChanged.notify_all();
        }
        StatusThreadTest::TearDown();
    }
    void OnPoll() override {
        // Records the poll first and gives up that mutex before blocking, so PollCount can be
        // called while the poll is held.
        StatusThreadTest::OnPoll();
        std::unique_lock lock(gateMutex);
        inPoll = true;
        gateChanged.notify_all();
        // Once released is set it stays set, so a later poll would pass straight through and show
        // up in the count.
        gateChanged.wait(lock, [this] { return released; });
        finished = true;
    }

    std::mutex gateMutex;
    std::condition_variable gateChanged;
    // The three flags are read and written under gateMutex.
    bool inPoll = false;
    bool released = false;
    bool finished = false;
};

TEST_F(StatusThreadBlockedPollTest, StopDuringPollLetsItFinishThenSignalsDoneOnce) {
    ASSERT_TRUE(monitor->StartThread());
    {
        std::unique_lock lock(gateMutex);
        // Without this wait the stop could arrive before the poll had begun, and the test would
        // check something else.
        ASSERT_TRUE(gateChanged.wait_for(lock, std::chrono::seconds(10), [this] { return inPoll; }));
    }
    monitor->RequestStop();
    // The poll is still held at the gate, so done must not be set yet.
    EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_TIMEOUT);
    {
        std::lock_guard lock(gateMutex);
        released = true;
        gateChanged.notify_all();
    }
    ASSERT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
    {
        std::lock_guard lock(gateMutex);
        EXPECT_TRUE(finished);
    }
    // The wait above used up the signal, so a second one could only come from done being set
    // again.
    EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_TIMEOUT) << "done is set once";
    EXPECT_EQ(PollCount(), 1u);
}

TEST_F(StatusThreadTest, FailingWaitPausesInsteadOfSpinning) {
    // Closing and clearing both handles leaves the thread nothing valid to wait on, so its waits
    // fail at once.
    CloseHandle(monitor->terminateEvent);
    CloseHandle(monitor->updateEvent);
    monitor->terminateEvent = nullptr;
    monitor->updateEvent = nullptr;
    ASSERT_TRUE(monitor->StartThread());

    // Processor time of the whole process, not time on the wall: a loop spinning through the 1.5
    // seconds would use about 1.5, a pausing one next to nothing.
    std::clock_t before = std::clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the window measured
    double cpuSeconds = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
    EXPECT_LT(cpuSeconds, 0.5);

    // With no terminate event left, the stop request still ends it.
    monitor->RequestStop();
    EXPECT_TRUE(WaitForThreadEnd(monitor->threadHandle, 5000));
}

}  // namespace
