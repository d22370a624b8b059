#pragma once
// What a plot control shows: series of values against time, shaded spans and
// marked moments, with its axes' ranges and titles. Plain standard types, so
// every frontend and test reads it as it is. Times are wall-clock seconds
// since the epoch; a frontend labels them in local time.
#include <string>
#include <vector>

struct kvSPlotPoint {
    double time = 0.0;
    double value = 0.0;
};

struct kvSPlotSeries {
    std::wstring name;
    // Runs of points with no gap; nothing is drawn between two runs.
    std::vector<std::vector<kvSPlotPoint>> runs;
};

struct kvSPlotSpan {
    double from = 0.0;
    double to = 0.0;
};

struct kvSPlotMark {
    double time = 0.0;
    std::wstring label;  // may be empty
};

struct kvSPlotData {
    double timeFrom = 0.0, timeTo = 0.0;
    double valueFrom = 0.0, valueTo = 0.0;
    std::wstring timeTitle;
    std::wstring valueTitle;
    std::vector<kvSPlotSeries> series;  // the first is drawn on top
    std::wstring shadedName;
    std::vector<kvSPlotSpan> shaded;
    std::vector<kvSPlotMark> marks;
};
