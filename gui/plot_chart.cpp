/*
 * Turns one set of plot data into Qt chart series over a time axis and a value axis made once in
 * the constructor. SetData clears the old series, sets both ranges and titles, then adds shaded
 * spans, data lines and marks in that order. Each series passes through Attach, which ties it to
 * the shared axes, and extras are then dropped from the legend.
 */
#include "gui/plot_chart.h"

#include <cmath>

#include <QAreaSeries>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

namespace gui {
namespace {

QString ToQt(const std::wstring& text) { return QString::fromStdWString(text); }
// The date-time axis counts in milliseconds since the epoch, so each time in the data must pass
// through here: 1.5 s becomes 1500.
qreal Ms(double seconds) { return seconds * 1000.0; }

// The order matters: a series can only be attached to an axis once both belong to the chart. The
// chart then owns the series.
void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* time, QAbstractAxis* value) {
    chart->addSeries(series);
    series->attachAxis(time);
    series->attachAxis(value);
}

// Call this after Attach, since the legend has no markers for a series until the chart holds it.
void HideFromLegend(QChart* chart, QAbstractSeries* series) {
    for (QLegendMarker* marker : chart->legend()->markers(series)) marker->setVisible(false);
}

const QColor kSeriesColours[] = {QColor(0x1f, 0x5f, 0xbf), QColor(0xd0, 0x70, 0x10)};

}  // namespace

PlotChart::PlotChart(QWidget* parent) : QChartView(parent), time(new QDateTimeAxis), value(new QValueAxis) {
    setRenderHint(QPainter::Antialiasing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setObjectName(QStringLiteral("history-chart"));
    chart()->legend()->setAlignment(Qt::AlignBottom);
    chart()->setMargins(QMargins(4, 4, 4, 4));
    // The axes stay; each new plot replaces only the series.
    time->setFormat(QStringLiteral("HH:mm"));
    value->setLabelFormat(QStringLiteral("%d"));
    chart()->addAxis(time, Qt::AlignBottom);
    chart()->addAxis(value, Qt::AlignLeft);
}

// The layout may shrink the chart to half this size: 300 by 200 gives a minimum of 150 by 100.
void PlotChart::SetNaturalSize(QSize size) {
    natural = size;
    setMinimumSize(size / 2);
    updateGeometry();
}

void PlotChart::SetData(const kvSPlotData& data) {
    QChart* chart = this->chart();
    // This also deletes the series, so no pointer to one may be kept between calls.
    chart->removeAllSeries();
    time->setTitleText(ToQt(data.timeTitle));
    time->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(Ms(data.timeFrom))),
                   QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(Ms(data.timeTo))));
    value->setTitleText(ToQt(data.valueTitle));
    value->setRange(data.valueFrom, data.valueTo);
    // Ticks at whole tens, as the range is.
    const double tens = (data.valueTo - data.valueFrom) / 10.0;
    // A range of 0 to 100 gives ten steps and so 11 ticks, both ends counted. Ranges under 10 or
    // over 200 get 5 ticks.
    value->setTickCount(tens >= 1.0 && tens <= 20.0 ? static_cast<int>(std::lround(tens)) + 1 : 5);

    bool shadedNamed = false;
    for (const kvSPlotSpan& span : data.shaded) {
        // An area series does not own its edges: they are its children.
        auto* area = new QAreaSeries;
        auto* upper = new QLineSeries(area);
        auto* lower = new QLineSeries(area);
        upper->append(Ms(span.from), data.valueTo);
        upper->append(Ms(span.to), data.valueTo);
        lower->append(Ms(span.from), data.valueFrom);
        lower->append(Ms(span.to), data.valueFrom);
        area->setUpperSeries(upper);
        area->setLowerSeries(lower);
        area->setName(ToQt(data.shadedName));
        area->setColor(QColor(0xb0, 0xb0, 0xb0, 0x70));
        area->setBorderColor(Qt::transparent);
        Attach(chart, area, time, value);
        if (shadedNamed) HideFromLegend(chart, area);
        shadedNamed = true;
    }
    for (std::size_t s = 0; s < data.series.size(); ++s) {
        const kvSPlotSeries& series = data.series[s];
        // Starts afresh for each series, so each keeps one legend entry however many runs it has.
        // Runs are separate lines, which leaves the gap between them undrawn.
        bool named = false;
        for (const std::vector<kvSPlotPoint>& run : series.runs) {
            auto* line = new QLineSeries;
            line->setName(ToQt(series.name));
            // Colours repeat after the second: series 2 takes colour 0 again.
            line->setColor(kSeriesColours[s % std::size(kSeriesColours)]);
            for (const kvSPlotPoint& point : run) line->append(Ms(point.time), point.value);
            Attach(chart, line, time, value);
            if (named) HideFromLegend(chart, line);
            named = true;
        }
    }
    for (const kvSPlotMark& mark : data.marks) {
        auto* line = new QLineSeries;
        line->setName(QStringLiteral("mark"));
        QPen pen(Qt::darkGreen);
        pen.setStyle(Qt::DashLine);
        line->setPen(pen);
        line->append(Ms(mark.time), data.valueFrom);
        line->append(Ms(mark.time), data.valueTo);
        Attach(chart, line, time, value);
        HideFromLegend(chart, line);
        if (mark.label.empty()) continue;
        // A single point at the top of the mark's line carries the text.
        auto* label = new QScatterSeries;
        label->setName(ToQt(mark.label));
        label->setMarkerSize(4);
        label->setColor(Qt::darkGreen);
        label->append(Ms(mark.time), data.valueTo);
        label->setPointLabelsFormat(ToQt(mark.label));
        label->setPointLabelsVisible(true);
        // The point lies on the plot's upper edge, where clipping would cut its text.
        label->setPointLabelsClipping(false);
        Attach(chart, label, time, value);
        HideFromLegend(chart, label);
    }
}

}  // namespace gui
