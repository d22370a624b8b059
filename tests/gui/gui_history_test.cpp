// The History tab against ostrel-sim: the chart's SNR series is what the
// simulator sent (its status log), kept while another tab was shown, and the
// chart grows with the window.
#include <QChart>
#include <QChartView>
#include <QLineSeries>

#include <algorithm>
#include <QPushButton>

#include <sstream>

#include "tests/gui/gui_fixture.h"

namespace {

class HistoryTab : public GuiProgram {
protected:
    QChartView* Chart() { return qobject_cast<QChartView*>(Control(kHistoryPage, IDC_HISTORY_PLOT)); }
    // The SNR values of the chart's SNR runs, in time order.
    std::vector<int> ChartSnr() {
        std::vector<int> values;
        QChartView* view = Chart();
        if (!view) return values;
        for (QAbstractSeries* series : view->chart()->series())
            if (auto* line = qobject_cast<QLineSeries*>(series); line && line->name() == "SNR")
                for (const QPointF& point : line->points()) values.push_back(static_cast<int>(point.y()));
        return values;
    }
    // The SNR field of each $CRMSS the simulator wrote.
    std::vector<int> SentSnr() {
        std::vector<int> values;
        std::istringstream log(ReadFileText(statusLog));
        std::string seconds, sentence;
        while (log >> seconds >> sentence) {
            const std::size_t first = sentence.find(','), second = sentence.find(',', first + 1);
            if (first != std::string::npos && second != std::string::npos)
                values.push_back(std::stoi(sentence.substr(second + 1)));
        }
        return values;
    }
    std::string statusLog = prefix.Path() + "/status.log";
};

// Whether `part` appears in `whole` as one unbroken stretch.
bool ContainsRun(const std::vector<int>& whole, const std::vector<int>& part) {
    return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

TEST_F(HistoryTab, ChartShowsWhatTheReceiverSentAndGrowsWithTheWindow) {
    StartSimulator({"--status-log", statusLog, "--seed", "3"});
    Run([&] {
        ASSERT_NO_FATAL_FAILURE(OpenPort());
        // Reports taken while Configure is shown are history too.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        ASSERT_TRUE(OnGui([&] { ClickTab(kHistoryPage); }));
        ASSERT_TRUE(WaitFor([&] { return PageShown(kHistoryPage) && ChartSnr().size() >= 6; }));
        std::vector<int> shown;
        ASSERT_TRUE(OnGui([&] { shown = ChartSnr(); }));
        const std::vector<int> sent = SentSnr();
        EXPECT_TRUE(ContainsRun(sent, shown)) << "the chart's SNR is not a stretch of what was sent";
        EXPECT_GE(shown.size(), 6u);
        QString figures;
        ASSERT_TRUE(OnGui([&] { figures = TextOf(kHistoryPage, IDC_HISTORY_FIGURES); }));
        EXPECT_TRUE(figures.startsWith("SNR now ")) << figures.toStdString();

        QSize before, after;
        ASSERT_TRUE(OnGui([&] {
            before = Chart()->size();
            Window().resize(Window().size() + QSize(300, 200));
        }));
        ASSERT_TRUE(WaitFor([&] { return Chart()->width() > before.width() + 200; }));
        ASSERT_TRUE(OnGui([&] { after = Chart()->size(); }));
        EXPECT_GT(after.height(), before.height() + 100);

        // The hour's span: the same reports, another time axis.
        ASSERT_TRUE(OnGui([&] { Click(kHistoryPage, IDC_SPAN_1_HOUR); }));
        EXPECT_TRUE(WaitFor([&] { return TextOf(kHistoryPage, IDC_HISTORY_SPAN) == "Last hour"; }));
    });
}

}  // namespace
