/*
 * Turns a copy of the history into plot data and summary figures, with no shared state.
 * HistoryPlot sets the axes, cuts the reports into runs at gaps, averages each run into points for
 * both series, and then adds the shaded spans and the tuning marks. Gaps are measured in monotonic
 * time, while everything drawn is placed by wall time in seconds. Reports must come oldest first,
 * since the steps compare neighbours and the last report counts as the current one.
 */
#include "pages/history_plot.h"

#include <algorithm>
#include <cmath>

namespace {

double Seconds(std::int64_t ms) { return static_cast<double>(ms) / 1000.0; }

// Reports exactly 5000 ms apart still belong together. Monotonic time keeps a change of the wall
// clock from passing for a gap.
bool GapBetween(const kvSHistoryReport& before, const kvSHistoryReport& after) {
    return after.monotonicMs - before.monotonicMs > kHistoryGap.count();
}

bool SameTuning(const kvSHistoryReport& a, const kvSHistoryReport& b) {
    return a.frequencyCentiKHz == b.frequencyCentiKHz && a.bitRate == b.bitRate;
}

// Averages `every` consecutive reports of a run into one point.
void AddRun(kvSPlotSeries& snr, kvSPlotSeries& strength, const std::vector<kvSHistoryReport>& reports,
            std::size_t begin, std::size_t end, std::size_t every) {
    std::vector<kvSPlotPoint> snrRun, strengthRun;
    for (std::size_t i = begin; i < end; i += every) {
        // The last group of a run may be smaller and is divided by its own count: 10 reports with
        // every at 4 give groups of 4, 4 and 2.
        const std::size_t last = std::min(end, i + every);
        double time = 0, snrSum = 0, strengthSum = 0;
        for (std::size_t j = i; j < last; ++j) {
            time += Seconds(reports[j].wallMs);
            snrSum += reports[j].signalToNoise;
            strengthSum += reports[j].strength;
        }
        const double n = static_cast<double>(last - i);
        snrRun.push_back({time / n, snrSum / n});
        strengthRun.push_back({time / n, strengthSum / n});
    }
    // Both series get their run together, so a run has the same index in each.
    snr.runs.push_back(std::move(snrRun));
    strength.runs.push_back(std::move(strengthRun));
}

// Adds one span for each stretch of neighbouring reports without a lock; a gap ends the stretch
// even when the report after it is unlocked too.
void AddUnlockedSpans(kvSPlotData& plot, const std::vector<kvSHistoryReport>& reports) {
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (reports[i].locked) continue;
        const std::size_t first = i;
        while (i + 1 < reports.size() && !reports[i + 1].locked && !GapBetween(reports[i], reports[i + 1])) ++i;
        // To the next report when it follows at once, else to this one.
        const bool next = i + 1 < reports.size() && !GapBetween(reports[i], reports[i + 1]);
        // Unlocked at 10 s and 11 s, then locked at 12 s, shades 10 to 12. If the next report
        // comes at 20 s instead, the shade ends at 11.
        plot.shaded.push_back({Seconds(reports[first].wallMs), Seconds(reports[next ? i + 1 : i].wallMs)});
    }
}

// Looks forward from the first report of a tuning and stops where the tuning changes, so a later
// station's name cannot be taken. Station is an index into history.stations; 0 and indexes past
// the end are passed over.
std::wstring NameOfTuning(const kvSHistoryCopy& history, std::size_t from) {
    const std::vector<kvSHistoryReport>& reports = history.reports;
    for (std::size_t j = from; j < reports.size() && SameTuning(reports[j], reports[from]); ++j)
        if (reports[j].namedByReceiver && reports[j].station != 0 && reports[j].station < history.stations.size())
            return history.stations[reports[j].station];
    return L"";
}

void AddTuningMarks(kvSPlotData& plot, const kvSHistoryCopy& history) {
    const std::vector<kvSHistoryReport>& reports = history.reports;
    // Starts at the second report, so the tuning the span opens with gets no mark. Only direct
    // neighbours are compared: a return from no frequency to the same station is marked again.
    for (std::size_t i = 1; i < reports.size(); ++i) {
        // A move to no frequency is a lock lost, which the shading shows.
        if (SameTuning(reports[i - 1], reports[i]) || reports[i].frequencyCentiKHz == 0) continue;
        plot.marks.push_back({Seconds(reports[i].wallMs), NameOfTuning(history, i)});
    }
}

}  // namespace

std::chrono::seconds SpanLength(kvEHistorySpan span) {
    switch (span) {
        case kvEHistorySpan::OneHour: return std::chrono::hours(1);
        case kvEHistorySpan::Day: return std::chrono::hours(24);
        case kvEHistorySpan::TenMinutes: break;
    }
    return std::chrono::minutes(10);
}

kvSHistoryFigures HistoryFigures(const kvSHistoryCopy& history) {
    kvSHistoryFigures figures;
    const std::vector<kvSHistoryReport>& reports = history.reports;
    if (reports.empty()) return figures;
    figures.any = true;
    std::vector<int> values;
    values.reserve(reports.size());
    std::size_t locked = 0;
    for (const kvSHistoryReport& report : reports) {
        // Negative readings count as 0 in the figures, while the plot averages them as they are.
        values.push_back(std::max<int>(report.signalToNoise, 0));
        locked += report.locked ? 1 : 0;
    }
    // Must be read before nth_element reorders the values, while the last one is still the latest.
    figures.current = values.back();
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    figures.lowest = *lowest;
    figures.highest = *highest;
    // The lower middle of an even count: a reading the receiver sent.
    auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
    // Four values give index (4 - 1) / 2 = 1, the second lowest. Only that place has to be right,
    // so a full sort is not needed.
    std::nth_element(values.begin(), middle, values.end());
    figures.median = *middle;
    // Rounded to the nearest whole number, so 199 locked of 200 gives 99.5 and shows as 100.
    figures.lockedPercent = static_cast<int>(std::lround(100.0 * static_cast<double>(locked) /
                                                         static_cast<double>(reports.size())));
    return figures;
}

kvSPlotData HistoryPlot(const kvSHistoryCopy& history, std::chrono::seconds span, double nowWall) {
    kvSPlotData plot;
    plot.timeTo = nowWall;
    plot.timeFrom = nowWall - static_cast<double>(span.count());
    plot.timeTitle = L"Local time";
    plot.valueTitle = L"dB";
    plot.shadedName = L"No lock (SNR under 7)";
    plot.series = {{L"SNR", {}}, {L"Signal strength", {}}};
    const std::vector<kvSHistoryReport>& reports = history.reports;
    // Rounded up, so 1440 reports stay single, 1441 are taken in pairs and 86,400 in groups of 60.
    // Each run is grouped on its own, so many short runs can give more points than the constant.
    const std::size_t every = std::max<std::size_t>(1, (reports.size() + kHistoryPlotPoints - 1) / kHistoryPlotPoints);
    int highest = 0;
    for (std::size_t begin = 0; begin < reports.size();) {
        std::size_t end = begin + 1;
        while (end < reports.size() && !GapBetween(reports[end - 1], reports[end])) ++end;
        AddRun(plot.series[0], plot.series[1], reports, begin, end, every);
        begin = end;
    }
    for (const kvSHistoryReport& report : reports) highest = std::max({highest, int{report.signalToNoise}, int{report.strength}});
    // Whole tens, at least 0 to 30, so the lock line at 7 always shows.
    plot.valueFrom = 0;
    // A highest value of 43 gives 50, 40 stays 40, and 12 gives 30.
    plot.valueTo = std::max(30.0, std::ceil(highest / 10.0) * 10.0);
    AddUnlockedSpans(plot, reports);
    AddTuningMarks(plot, history);
    return plot;
}
