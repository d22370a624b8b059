// The history ring: bounded by count and by age on the monotonic clock,
// in order whatever the wall clock does, read and written from two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/signal_history.h"

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using Wall = std::chrono::system_clock;

// Feeds kvCSignalHistory reports with made-up times and checks which ones Since gives back. Report
// builds an input at an offset from two fixed starting points, one for each clock, so a day can
// pass without waiting, and Since is told the current time by the caller. SnrOf reduces a copy to
// its signal-to-noise values, which the tests use as labels to see which reports survived and in
// what order. The last test adds and reads from two threads at once.
const Steady::time_point kStart = Steady::time_point(1000h);
const Wall::time_point kWallStart = Wall::time_point(std::chrono::hours(490000));

kvSHistoryInput Report(std::chrono::milliseconds after, long snr, std::wstring station = L"") {
    kvSHistoryInput input;
    input.monotonic = kStart + after;
    input.wall = kWallStart + after;
    input.signalToNoise = snr;
    input.strength = snr + 40;
    input.frequencyKHz = 313.0;
    input.bitRate = 100;
    input.station = std::move(station);
    return input;
}

std::vector<int> SnrOf(const kvSHistoryCopy& copy) {
    std::vector<int> values;
    for (const kvSHistoryReport& report : copy.reports) values.push_back(report.signalToNoise);
    return values;
}

TEST(SignalHistory, AFullRingDropsItsOldestReport) {
    kvCSignalHistory history(4);
    // Seven reports go into four places, so 0, 1 and 2 are dropped and 3 to 6 remain.
    for (int i = 0; i < 7; ++i) history.Add(Report(std::chrono::seconds(i), i));
    EXPECT_EQ(history.Size(), 4u);
    EXPECT_EQ(SnrOf(history.Since(kStart + 10s, 1h)), (std::vector<int>{3, 4, 5, 6}));
}

TEST(SignalHistory, ReportsOlderThanADayGoAndASpanTakesOnlyItsOwn) {
    kvCSignalHistory history(100);
    history.Add(Report(0s, 1));
    history.Add(Report(std::chrono::hours(12), 2));
    // At this moment the first report is 24 h 1 s old and the second 12 h 1 s, so only the first
    // passes the limit.
    history.Add(Report(std::chrono::hours(24) + 1s, 3));  // the first is now over a day old
    // A span of 48 h would reach back to the first report, so its absence comes from the one-day
    // limit and not from the span asked for.
    EXPECT_EQ(SnrOf(history.Since(kStart + 25h, 48h)), (std::vector<int>{2, 3}));
    EXPECT_EQ(SnrOf(history.Since(kStart + 24h + 1s, 10min)), (std::vector<int>{3}));
    EXPECT_TRUE(history.Since(kStart + 30h, 10min).reports.empty());
}

TEST(SignalHistory, TheWallClockJumpingBackChangesNeitherOrderNorAge) {
    kvCSignalHistory history(100);
    history.Add(Report(0s, 1));
    kvSHistoryInput synced = Report(1s, 2);
    // Only the wall time moves; the monotonic time stays 1 s after the start, and order and age go
    // by that one.
    synced.wall = kWallStart - std::chrono::hours(10000);  // a first time sync
    history.Add(synced);
    history.Add(Report(2s, 3));
    const kvSHistoryCopy copy = history.Since(kStart + 2s, 10min);
    EXPECT_EQ(SnrOf(copy), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(copy.reports[1].wallMs, HistoryMs(synced.wall));
}

TEST(SignalHistory, ValuesAreKeptAsReportedAndLockIsSevenOrMore) {
    kvCSignalHistory history(10);
    struct Case {
        long snr;
        bool locked;
    } cases[] = {{6, false}, {7, true}, {-3, false}, {40000, true}};
    // All four share one time, so they have to come back in the order they were added.
    for (const Case& c : cases) history.Add(Report(0s, c.snr));
    const kvSHistoryCopy copy = history.Since(kStart, 1min);
    ASSERT_EQ(copy.reports.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(copy.reports[i].locked, cases[i].locked) << i;
    EXPECT_EQ(copy.reports[2].signalToNoise, -3);
    // The largest signed 16-bit value; wrapped, 40000 would turn into -25536 and the report would
    // count as unlocked.
    EXPECT_EQ(copy.reports[3].signalToNoise, 32767);  // clamped, not wrapped
    EXPECT_EQ(copy.reports[0].frequencyCentiKHz, 31300);
}

TEST(SignalHistory, StationNamesAreKeptOnceAndAFullTableLeavesReportsUnnamed) {
    kvCSignalHistory history(1000);
    history.Add(Report(0s, 9, L"Helgoland"));
    history.Add(Report(1s, 9, L"Skagen"));
    history.Add(Report(2s, 9, L"Helgoland"));
    // Offers as many new names as the table can hold on top of the two already there, so it is
    // full before the last report.
    for (std::size_t i = 0; i < kHistoryStationNames; ++i) history.Add(Report(3s, 9, L"S" + std::to_wstring(i)));
    history.Add(Report(4s, 9, L"One too many"));
    const kvSHistoryCopy copy = history.Since(kStart + 4s, 1min);
    EXPECT_EQ(copy.stations.size(), kHistoryStationNames);
    EXPECT_EQ(copy.stations[copy.reports[0].station], L"Helgoland");
    EXPECT_EQ(copy.reports[0].station, copy.reports[2].station);
    EXPECT_EQ(copy.stations[copy.reports[1].station], L"Skagen");
    // Index 0 stands for no name; the report itself is still kept.
    EXPECT_EQ(copy.reports.back().station, 0);
}

TEST(SignalHistory, OneThreadAddsWhileAnotherReads) {
    kvCSignalHistory history(500);
    std::atomic<bool> done{false};
    std::thread adder([&] {
        for (int i = 0; i < 5000; ++i) history.Add(Report(std::chrono::milliseconds(i), i % 30));
        done = true;
    });
    std::size_t reads = 0;
    // The second condition forces at least one read even if the adder finishes first.
    while (!done || reads == 0) {
        // An hour after the start with a span of two covers each of the 5000 reports, which lie
        // within 5 s.
        const kvSHistoryCopy copy = history.Since(kStart + 1h, 2h);
        for (std::size_t i = 1; i < copy.reports.size(); ++i)
            ASSERT_LT(copy.reports[i - 1].monotonicMs, copy.reports[i].monotonicMs);
        ++reads;
    }
    adder.join();
    EXPECT_EQ(history.Size(), 500u);
}

}  // namespace
