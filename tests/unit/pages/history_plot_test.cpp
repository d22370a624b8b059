// From the history to the plot and the figures: gaps left empty, spans
// without a lock shaded, tuning changes marked and named, and the figures.
#include <gtest/gtest.h>

#include "pages/history_plot.h"

namespace {

// One report a second from t = 100 s; a row per report.
struct Row {
    // Offset in seconds added to 100, so row {20, 2} is a report at 120 s; leaving seconds out is
    // how a test makes a silence.
    int second;
    int snr;
    // In hundredths of a kHz, so 31300 is 313.00 kHz; the search and lost-lock rows pass 0 for no
    // frequency.
    int centiKHz = 31300;
    // Index into the names HistoryOf sets up: 0 is the empty name, 1 Helgoland, 2 Skagen.
    std::uint16_t station = 0;
    bool named = false;
};

kvSHistoryCopy HistoryOf(std::initializer_list<Row> rows) {
    kvSHistoryCopy copy;
    copy.stations = {L"", L"Helgoland", L"Skagen"};
    for (const Row& row : rows) {
        kvSHistoryReport report;
        // Both clocks get the same value, so the expected times hold whichever one the plot reads.
        report.monotonicMs = report.wallMs = (100 + row.second) * 1000LL;
        report.signalToNoise = static_cast<std::int16_t>(row.snr);
        // The fixed distance of 30 tells the two series apart: SNR 3 must come out as strength 33.
        report.strength = static_cast<std::int16_t>(row.snr + 30);
        report.frequencyCentiKHz = row.centiKHz;
        report.bitRate = 100;
        // Lock follows from the SNR alone, with 7 the lowest locked value; the shaded spans and
        // locked percentages expected below depend on this limit.
        report.locked = row.snr >= 7;
        report.station = row.station;
        report.namedByReceiver = row.named;
        copy.reports.push_back(report);
    }
    return copy;
}

TEST(HistoryPlot, SilenceSplitsTheLinesAndNoLockIsShadedToTheNextReport) {
    // Unlocked 0-1, locked 2-3, silence, unlocked 20, locked 21.
    const kvSHistoryCopy history = HistoryOf({{0, 3}, {1, 4}, {2, 12}, {3, 13}, {20, 2}, {21, 14}});
    const kvSPlotData plot = HistoryPlot(history, std::chrono::minutes(10), 130.0);
    EXPECT_DOUBLE_EQ(plot.timeTo, 130.0);
    EXPECT_DOUBLE_EQ(plot.timeFrom, 130.0 - 600.0);
    ASSERT_EQ(plot.series.size(), 2u);
    EXPECT_EQ(plot.series[0].name, L"SNR");
    // The 17 s without reports between 103 and 120 break the line, leaving runs of four and two
    // points.
    ASSERT_EQ(plot.series[0].runs.size(), 2u);
    EXPECT_EQ(plot.series[0].runs[0].size(), 4u);
    EXPECT_EQ(plot.series[0].runs[1].size(), 2u);
    EXPECT_DOUBLE_EQ(plot.series[1].runs[0][0].value, 33.0);
    ASSERT_EQ(plot.shaded.size(), 2u);
    // A shaded span ends at the first locked report, not at the last unlocked one: 100 to 102
    // here, although the last report without a lock is at 101.
    EXPECT_DOUBLE_EQ(plot.shaded[0].from, 100.0);
    EXPECT_DOUBLE_EQ(plot.shaded[0].to, 102.0);
    EXPECT_DOUBLE_EQ(plot.shaded[1].from, 120.0);
    EXPECT_DOUBLE_EQ(plot.shaded[1].to, 121.0);
    // The axis must reach the highest value of both series, which is the strength 14 + 30 = 44.
    EXPECT_GE(plot.valueTo, 44.0);
    EXPECT_DOUBLE_EQ(plot.valueFrom, 0.0);
}

TEST(HistoryPlot, ATuningChangeIsMarkedWithTheNameAFullStatusGaveIt) {
    struct Case {
        const char* what;
        kvSHistoryCopy history;
        // Time of each mark in seconds and its label. In the first case the frequency changes at
        // 101 and 103 while the names come at 102 and 104, so a name must be put on the mark
        // already made.
        std::vector<std::pair<double, std::wstring>> marks;
    } cases[] = {
        {"search locks, then a switch named a report later",
         HistoryOf({{0, 2, 0}, {1, 12, 31300, 1, false}, {2, 12, 31300, 1, true}, {3, 12, 29650, 1, false},
                    {4, 12, 29650, 2, true}}),
         {{101.0, L"Helgoland"}, {103.0, L"Skagen"}}},
        {"a name the user chose is not the receiver's", HistoryOf({{0, 12}, {1, 12, 29650, 2, false}}),
         {{101.0, L""}}},
        {"a lock lost to no frequency is not a change of station", HistoryOf({{0, 12}, {1, 2, 0}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kvSPlotData plot = HistoryPlot(c.history, std::chrono::minutes(10), 200.0);
        // Stops the test on a differing count, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(plot.marks.size(), c.marks.size());
        for (std::size_t i = 0; i < c.marks.size(); ++i) {
            EXPECT_DOUBLE_EQ(plot.marks[i].time, c.marks[i].first);
            EXPECT_EQ(plot.marks[i].label, c.marks[i].second);
        }
    }
}

TEST(HistoryPlot, FiguresOfTheSpan) {
    // Worked by hand: SNR 12, -4, 8, 15 sorts as 0, 8, 12, 15, whose lower middle is 8, and three
    // locked of four give 75. For 3, 6, 7 only the last is locked, so 33.
    struct Case {
        kvSHistoryCopy history;
        kvSHistoryFigures expected;
    } cases[] = {
        {HistoryOf({}), {false, 0, 0, 0, 0, 0}},
        {HistoryOf({{0, 9}}), {true, 9, 9, 9, 9, 100}},
        // Even count: the lower middle. Negative SNR counts as 0.
        {HistoryOf({{0, 12}, {1, -4}, {2, 8}, {3, 15}}), {true, 15, 0, 8, 15, 75}},
        {HistoryOf({{0, 3}, {1, 6}, {2, 7}}), {true, 7, 3, 6, 7, 33}},
    };
    for (const Case& c : cases) {
        const kvSHistoryFigures figures = HistoryFigures(c.history);
        EXPECT_EQ(figures.any, c.expected.any);
        EXPECT_EQ(figures.current, c.expected.current);
        EXPECT_EQ(figures.lowest, c.expected.lowest);
        EXPECT_EQ(figures.median, c.expected.median);
        EXPECT_EQ(figures.highest, c.expected.highest);
        EXPECT_EQ(figures.lockedPercent, c.expected.lockedPercent);
    }
}

TEST(HistoryPlot, ADayOfReportsIsAveragedDownToAPointAMinute) {
    kvSHistoryCopy history;
    history.stations = {L""};
    for (int i = 0; i < 86400; ++i) {
        kvSHistoryReport report;
        report.monotonicMs = report.wallMs = i * 1000LL;
        // Alternating 10 and 20 makes the mean of an even number of neighbours exactly 15; a
        // minute holds 30 of each.
        report.signalToNoise = static_cast<std::int16_t>(i % 2 == 0 ? 10 : 20);
        report.locked = true;
        history.reports.push_back(report);
    }
    const kvSPlotData plot = HistoryPlot(history, std::chrono::hours(24), 86400.0);
    // Reports a second apart leave no silence, so averaging must not break the line either.
    ASSERT_EQ(plot.series[0].runs.size(), 1u);
    const std::vector<kvSPlotPoint>& run = plot.series[0].runs[0];
    EXPECT_LE(run.size(), kHistoryPlotPoints);
    EXPECT_GE(run.size(), kHistoryPlotPoints - 1);
    EXPECT_DOUBLE_EQ(run[0].value, 15.0);
}

}  // namespace
