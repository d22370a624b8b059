#pragma once
// From the history to what the History page shows: the plot of SNR and
// signal strength over a span, and the span's figures. Pure.
//
// Two reports further apart than kHistoryGap have no line between them (the
// receiver was silent or the port closed). A run of reports without a lock
// is shaded to the report after it. A change of the reported frequency or
// rate to a station's is marked, named after the first report of the new
// tuning whose station a full status named.
#include <chrono>
#include <string>

#include "app/signal_history.h"
#include "platform/window/plot_data.h"

enum class kvEHistorySpan { TenMinutes, OneHour, Day };

inline constexpr std::chrono::milliseconds kHistoryGap{5000};
// A 24-hour span holds 86,400 reports: averaged down to this many points.
inline constexpr std::size_t kHistoryPlotPoints = 1440;

std::chrono::seconds SpanLength(kvEHistorySpan span);

struct kvSHistoryFigures {
    bool any = false;
    int current = 0, lowest = 0, median = 0, highest = 0;  // SNR
    int lockedPercent = 0;  // of the reports
};

kvSHistoryFigures HistoryFigures(const kvSHistoryCopy& history);
// The plot of the span that ends at nowWall (seconds since the epoch).
kvSPlotData HistoryPlot(const kvSHistoryCopy& history, std::chrono::seconds span, double nowWall);
