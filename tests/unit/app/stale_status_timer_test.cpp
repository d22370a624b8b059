// The stale-status timer running for real on short periods.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/stale_status_timer.h"
#include "tests/support/temp_prefix.h"

namespace {

using namespace std::chrono_literals;
using Clock = kvCStaleStatusTimer::Clock;

// Runs kvCStaleStatusTimer against real time with a fake source of reports. The timer is given a
// period, a function returning the time of the last report and a callback for an expiry, and the
// tests count the callbacks. The time is held as an atomic tick count because the test changes it
// while the timer may be reading it.
struct Reports {
    std::atomic<Clock::rep> last{Clock::now().time_since_epoch().count()};
    void Now() { last = Clock::now().time_since_epoch().count(); }
    Clock::time_point Last() const { return Clock::time_point(Clock::duration(last.load())); }
};

TEST(StaleStatusTimer, ExpiresAPeriodAfterTheLastReportAndEveryPeriodAfter) {
    Reports reports;
    std::atomic<int> expiries{0};
    kvCStaleStatusTimer timer(200ms, [&] { return reports.Last(); }, [&] { ++expiries; });
    const auto start = Clock::now();
    timer.Start();
    ASSERT_TRUE(WaitUntil([&] { return expiries >= 1; }));
    EXPECT_GE(Clock::now() - start, 200ms);
    ASSERT_TRUE(WaitUntil([&] { return expiries >= 3; })) << "again while no report comes";
    timer.Stop();
}

TEST(StaleStatusTimer, SteadyReportsKeepItQuiet) {
    Reports reports;
    std::atomic<int> expiries{0};
    kvCStaleStatusTimer timer(500ms, [&] { return reports.Last(); }, [&] { ++expiries; });
    timer.Start();
    // Fifteen reports 100 ms apart last about 1.5 s, three whole periods, so a timer that ignored
    // them would have expired.
    for (int report = 0; report < 15; ++report) {
        reports.Now();
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(expiries, 0);
    ASSERT_TRUE(WaitUntil([&] { return expiries == 1; })) << "once the reports stop";
}

TEST(StaleStatusTimer, StopEndsALongWaitAtOnce) {
    Reports reports;
    kvCStaleStatusTimer timer(1h, [&] { return reports.Last(); }, [] {});
    timer.Start();
    // Gives the timer a moment to enter its one-hour wait, so that Stop has to interrupt it.
    std::this_thread::sleep_for(50ms);
    const auto start = Clock::now();
    timer.Stop();
    EXPECT_LT(Clock::now() - start, 1s);
}

}  // namespace
