// The History page headless against ostrel-sim: its plot control holds the
// reports taken while other pages were shown, the search before the lock
// shaded and the move to another station marked with both names; its span
// buttons change the span.
#include "tests/unit/pages/page_fixture.h"

namespace {

class HistoryPage : public PageTest {
protected:
    std::optional<kvSControlView> Plot() {
        std::optional<kvSControlView> plot;
        driver.WaitFor([&](const kvSUiView& view) {
            plot = Driver::ControlOf(view, IDC_HISTORY_PLOT, kHistoryPage);
            return plot && plot->plot;
        });
        return plot;
    }
};

}  // namespace

// Station 446 is Ras Gharib at 298.0 kHz and 440 Alexandria at 284.0 kHz in
// the bundled catalogue.
TEST_F(HistoryPage, ShowsTheSearchTheLockAndTheMoveNamedWithItsFigures) {
    PutSites(std::string(BundledCatalogue()));
    std::setlocale(LC_ALL, "C.UTF-8");
    StartSimulator({"--station", "446", "--switch-to", "440", "--switch-after", "6", "--search-seconds", "4"});
    StartProgram();
    OpenReceiverPort();
    ASSERT_TRUE(driver.ShowPage(kStatusPage));
    ASSERT_TRUE(WaitForText(IDC_STATION_ID, kStatusPage, L"440"));
    ASSERT_TRUE(driver.ShowPage(kHistoryPage));
    ASSERT_TRUE(driver.WaitFor([&](const kvSUiView& view) {
        std::optional<kvSControlView> plot = Driver::ControlOf(view, IDC_HISTORY_PLOT, kHistoryPage);
        return plot && plot->plot && plot->plot->marks.size() >= 2 && !plot->plot->marks.back().label.empty();
    }));
    const std::optional<kvSControlView> plot = Plot();
    ASSERT_TRUE(plot && plot->plot);
    const kvSPlotData& data = *plot->plot;
    EXPECT_EQ(data.marks[0].label, L"Ras Gharib");
    EXPECT_EQ(data.marks[1].label, L"Alexandria");
    ASSERT_FALSE(data.shaded.empty());
    EXPECT_LT(data.shaded.front().to, data.marks[0].time + 0.5);  // the search, before the lock
    ASSERT_EQ(data.series.size(), 2u);
    std::size_t points = 0;
    for (const auto& run : data.series[0].runs) points += run.size();
    EXPECT_GE(points, 8u);
    EXPECT_NEAR(data.timeTo - data.timeFrom, 600.0, 1e-6);
    EXPECT_NE(Text(IDC_HISTORY_FIGURES, kHistoryPage).find(L"SNR now "), std::wstring::npos);
    EXPECT_EQ(Text(IDC_HISTORY_SPAN, kHistoryPage), L"Last 10 minutes");

    struct Span {
        int button;
        const wchar_t* text;
        double seconds;
    } spans[] = {{IDC_SPAN_24_HOURS, L"Last 24 hours", 86400.0}, {IDC_SPAN_1_HOUR, L"Last hour", 3600.0}};
    for (const Span& span : spans) {
        EXPECT_TRUE(driver.Click(span.button));
        EXPECT_TRUE(WaitForText(IDC_HISTORY_SPAN, kHistoryPage, span.text));
        const std::optional<kvSControlView> shown = Plot();
        ASSERT_TRUE(shown && shown->plot);
        EXPECT_NEAR(shown->plot->timeTo - shown->plot->timeFrom, span.seconds, 1e-6);
    }
    CloseSheet(false);
}
