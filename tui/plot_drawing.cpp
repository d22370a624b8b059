/*
 * Draws a time plot into a box of character cells, in box characters and braille or, without
 * unicode, in plain ASCII. DrawPlot cuts the box into rows for mark names, plot, axis, tick labels
 * and legend, and describes the plot's part in a kvSPlotArea, whose Column and Row turn times and
 * values into fractional cells for the other functions. The layers go down in order, each drawn
 * over the last: shading, marks, series, axes, legend. The first series passes through a canvas
 * that gathers dots before any cell is written, because several dots share one cell.
 */
#include "tui/plot_drawing.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Columns left of the plot: three for the number, one blank, and the axis itself in the last.
constexpr int kValueMargin = 5;  // "30 ┤"
constexpr int kBrailleBase = 0x2800;
// Braille dot bits by column (0, 1) and row (0 at the top .. 3).
constexpr int kBrailleDot[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};
// Tick steps for the time axis, in seconds.
constexpr long kTimeSteps[] = {60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200};

// Column and Row divide by the time and value ranges, so both must be above zero; DrawPlot checks
// this before it draws.
struct kvSPlotArea {
    int top, left, width, height;  // cells
    double timeFrom, timeTo, valueFrom, valueTo;

    // Fractional column and row (0 at the top) of a point.
    double Column(double time) const { return (time - timeFrom) / (timeTo - timeFrom) * width; }
    double Row(double value) const {
        // Values outside the axis are pinned to its edge, not dropped, whereas Column is left
        // unclamped and callers must test or clip the result.
        const double share = std::clamp((value - valueFrom) / (valueTo - valueFrom), 0.0, 1.0);
        return (1.0 - share) * height;
    }
    bool Inside(int column) const { return column >= 0 && column < width; }
};

// Holds one bit mask per cell, with a resolution of two dots across and four down. It keeps a
// reference to the area, which must outlive it.
class kvCBrailleCanvas {
public:
    explicit kvCBrailleCanvas(const kvSPlotArea& area)
        : area(area), dots(static_cast<std::size_t>(area.width * area.height), 0) {}
    void Dot(double column, double row) {
        const int x = static_cast<int>(std::floor(column * 2));
        // The lowest value maps to row == height, one past the end, so it is pulled up to the last
        // dot row. Columns have no such correction; points outside in time are dropped by the next
        // check.
        const int y = std::min(static_cast<int>(std::floor(row * 4)), area.height * 4 - 1);
        if (x < 0 || x >= area.width * 2 || y < 0) return;
        // For column 2.5 and row 1.25, x = 5 and y = 5: cell row 1, column 2, and within it dot
        // [1][1], 0x10. OR keeps the dots already set in that cell.
        dots[static_cast<std::size_t>((y / 4) * area.width + x / 2)] |= kBrailleDot[x % 2][y % 4];
    }
    // A line of dots from one point to the next, one per half column.
    void Line(const kvSPlotPoint& from, const kvSPlotPoint& to) {
        const double c0 = area.Column(from.time), c1 = area.Column(to.time);
        const double r0 = area.Row(from.value), r1 = area.Row(to.value);
        // At least one step, so two points at the same time don't divide by zero. Points 3 columns
        // apart take 6 steps and leave 7 dots, both ends included.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(c1 - c0) * 2)));
        for (int i = 0; i <= steps; ++i) {
            const double share = static_cast<double>(i) / steps;
            Dot(c0 + (c1 - c0) * share, r0 + (r1 - r0) * share);
        }
    }
    int At(int row, int column) const { return dots[static_cast<std::size_t>(row * area.width + column)]; }

private:
    const kvSPlotArea& area;
    std::vector<int> dots;
};

std::wstring Clock(double time, long utcOffset) {
    const long local = static_cast<long>(std::floor(time)) + utcOffset;
    // The second modulo brings times before the epoch into the day: time 0 at offset -3600 gives
    // -60 minutes, which becomes 1380, or 23:00.
    const long minutes = ((local / 60) % 1440 + 1440) % 1440;
    wchar_t text[8];
    std::swprintf(text, std::size(text), L"%02ld:%02ld", minutes / 60, minutes % 60);
    return text;
}

void DrawValueAxis(kvCScreenGrid& grid, const kvSPlotArea& area, const std::wstring& title, bool unicode) {
    const int axis = area.left - 1;
    for (int row = 0; row < area.height; ++row) grid.Put(area.top + row, axis, unicode ? L"│" : L"|");
    // Ranges above 40 are labelled every 20, smaller ones every 10. For 0 to 30 in 6 rows the
    // labels fall on rows 5, 4, 2 and 0, the lowest clamped from 6. The small tolerance in the
    // loop keeps rounding from losing the top label.
    const double step = area.valueTo - area.valueFrom > 40 ? 20 : 10;
    for (double value = area.valueFrom; value <= area.valueTo + 1e-9; value += step) {
        const int row = std::min(area.height - 1, static_cast<int>(std::lround(area.Row(value))));
        wchar_t label[8];
        std::swprintf(label, std::size(label), L"%3.0f", value);
        grid.Put(area.top + row, area.left - kValueMargin, label);
        grid.Put(area.top + row, axis, unicode ? L"┤" : L"+");
    }
    grid.Put(area.top - 1, area.left - kValueMargin, title, kCellBold);
}

void DrawTimeAxis(kvCScreenGrid& grid, const kvSPlotArea& area, const std::wstring& title, bool unicode,
                  long utcOffset) {
    const int row = area.top + area.height;
    grid.Put(row, area.left - 1, unicode ? L"└" : L"+");
    grid.Fill(row, area.left, area.width, unicode ? L'─' : L'-');
    const double length = area.timeTo - area.timeFrom;
    long step = kTimeSteps[std::size(kTimeSteps) - 1];
    // Takes the finest step that leaves about 9 columns per tick, room for a five-character time
    // and a gap. An hour across 60 columns allows 6.67 ticks: 300 s would need 12, 600 s needs 6
    // and is taken. If none fits, the longest step stays.
    for (long candidate : kTimeSteps)
        if (length / static_cast<double>(candidate) <= area.width / 9.0) {
            step = candidate;
            break;
        }
    // Ticks are aligned to local clock time, not UTC. With offset 19800 (05:30), step 3600 and
    // timeFrom 0, ceil(5.5) * 3600 - 19800 = 1800, which is labelled 06:00.
    const double firstTick = std::ceil((area.timeFrom + static_cast<double>(utcOffset)) / step) * step - utcOffset;
    int labelEnd = area.left - kValueMargin;
    for (double tick = firstTick; tick <= area.timeTo; tick += static_cast<double>(step)) {
        const int column = static_cast<int>(std::floor(area.Column(tick)));
        if (!area.Inside(column)) continue;
        grid.Put(row, area.left + column, unicode ? L"┬" : L"+");
        const std::wstring label = Clock(tick, utcOffset);
        // Centres the label under its tick, but pushes it right if it would touch the previous
        // one. A label that would pass the right edge is left out, though its tick mark remains.
        const int start = std::max(area.left + column - 2, labelEnd + 1);
        if (start + static_cast<int>(label.size()) > area.left + area.width) continue;
        labelEnd = grid.Put(row + 1, start, label);
    }
    // The axis's title starts the legend's row, below the labels.
    grid.Put(row + 2, area.left - kValueMargin, title, kCellBold);
}

void DrawShading(kvCScreenGrid& grid, const kvSPlotArea& area, const kvSPlotData& plot, bool unicode) {
    for (const kvSPlotSpan& span : plot.shaded) {
        // Clamping both ends trims a span that is partly visible; one wholly outside ends up with
        // first above last and draws nothing.
        const int first = std::max(0, static_cast<int>(std::floor(area.Column(span.from))));
        const int last = std::min(area.width - 1, static_cast<int>(std::floor(area.Column(span.to))));
        for (int column = first; column <= last; ++column)
            for (int row = 0; row < area.height; ++row)
                grid.Put(area.top + row, area.left + column, unicode ? L"░" : L".", kCellDim);
    }
}

void DrawMarks(kvCScreenGrid& grid, const kvSPlotArea& area, const kvSPlotData& plot, bool unicode) {
    std::vector<std::pair<int, const std::wstring*>> shown;
    for (const kvSPlotMark& mark : plot.marks) {
        const int column = static_cast<int>(std::floor(area.Column(mark.time)));
        if (area.Inside(column)) shown.emplace_back(column, &mark.label);
    }
    // Sorted by column so that each name can be cut where the next mark begins.
    std::sort(shown.begin(), shown.end());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int column = shown[i].first;
        for (int row = 0; row < area.height; ++row) grid.Put(area.top + row, area.left + column, unicode ? L"┆" : L"|");
        // Named in the row above the plot, up to the next mark.
        const int end = i + 1 < shown.size() ? shown[i + 1].first : area.width;
        const std::wstring label = (unicode ? L"▼" : L"v") + *shown[i].second;
        // The room includes the marker sign: marks at columns 4 and 10 leave 6 cells, so 5
        // characters of the name. Two marks in one column give the earlier one no room and an
        // empty label.
        const auto room = static_cast<std::size_t>(std::max(end - column, 0));
        grid.Put(area.top - 1, area.left + column, label.substr(0, room), kCellBold);
    }
}

void DrawSeries(kvCScreenGrid& grid, const kvSPlotArea& area, const kvSPlotData& plot, bool unicode) {
    // The second series (strength) under the first (SNR).
    if (plot.series.size() > 1) {
        for (const auto& run : plot.series[1].runs)
            for (const kvSPlotPoint& point : run) {
                const int column = static_cast<int>(std::floor(area.Column(point.time)));
                if (!area.Inside(column)) continue;
                const int row = std::min(area.height - 1, static_cast<int>(std::floor(area.Row(point.value))));
                grid.Put(area.top + row, area.left + column, unicode ? L"•" : L"+");
            }
    }
    if (plot.series.empty()) return;
    if (!unicode) {
        for (const auto& run : plot.series[0].runs)
            for (const kvSPlotPoint& point : run) {
                const int column = static_cast<int>(std::floor(area.Column(point.time)));
                if (!area.Inside(column)) continue;
                const int row = std::min(area.height - 1, static_cast<int>(std::floor(area.Row(point.value))));
                grid.Put(area.top + row, area.left + column, L"*", kCellBold);
            }
        return;
    }
    kvCBrailleCanvas canvas(area);
    for (const auto& run : plot.series[0].runs) {
        // A run of one point has no segment to draw, so it gets a single dot. Lines never join
        // separate runs, which keeps gaps in the data visible.
        if (run.size() == 1) canvas.Dot(area.Column(run[0].time), area.Row(run[0].value));
        for (std::size_t i = 1; i < run.size(); ++i) canvas.Line(run[i - 1], run[i]);
    }
    for (int row = 0; row < area.height; ++row)
        for (int column = 0; column < area.width; ++column)
            if (const int bits = canvas.At(row, column)) {
                const wchar_t cell[] = {static_cast<wchar_t>(kBrailleBase + bits), L'\0'};
                grid.Put(area.top + row, area.left + column, cell, kCellBold);
            }
}

void DrawLegend(kvCScreenGrid& grid, const kvSCellBox& box, const kvSPlotData& plot, bool unicode) {
    if (plot.series.size() < 2) return;
    const std::wstring legend = std::wstring(unicode ? L"⣿ " : L"* ") + plot.series[0].name + (unicode ? L"  • " : L"  + ") +
                                plot.series[1].name + (unicode ? L"  ░ no lock  ┆ tuning" : L"  . no lock  | tuning");
    // Aligned to the right because the time axis's title starts this same row at the left; a
    // legend wider than the box starts at its left edge.
    const int column = box.left + box.width - static_cast<int>(legend.size());
    grid.Put(box.top + box.height - 1, std::max(box.left, column), legend, kCellDim);
}

}  // namespace

void DrawPlot(kvCScreenGrid& grid, const kvSCellBox& box, const kvSPlotData& plot, bool unicode,
              long utcOffsetSeconds) {
    // Rows: names of marks, the plot, the time axis, its labels, the legend.
    kvSPlotArea area{box.top + 1, box.left + kValueMargin, box.width - kValueMargin, box.height - 4,
                     plot.timeFrom, plot.timeTo, plot.valueFrom, plot.valueTo};
    // A box under 15 columns or 6 rows draws nothing at all. The negated comparisons also reject
    // NaN limits, which a plain <= would let through.
    if (area.width < 10 || area.height < 2 || !(area.timeTo > area.timeFrom) || !(area.valueTo > area.valueFrom))
        return;
    DrawShading(grid, area, plot, unicode);
    DrawMarks(grid, area, plot, unicode);
    DrawSeries(grid, area, plot, unicode);
    DrawValueAxis(grid, area, plot.valueTitle, unicode);
    DrawTimeAxis(grid, area, plot.timeTitle, unicode, utcOffsetSeconds);
    DrawLegend(grid, box, plot, unicode);
}

// Gives the offset in force now, in seconds east of UTC, and 0 if the local time can't be found.
// Times from before a daylight saving change are therefore shown with today's offset.
long LocalUtcOffsetSeconds() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    return local.tm_gmtoff;
}
