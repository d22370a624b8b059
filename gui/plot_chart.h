#pragma once
// A plot control as a Qt chart: one line series per run of each of the
// model's series (named after it; only the first run shows in the legend),
// an area series per shaded span, a dashed vertical line per mark with its
// label at the top, a date-time axis in local time and a value axis. It
// grows with the window.
#include <QChartView>
#include <QDateTimeAxis>
#include <QValueAxis>

#include "platform/window/plot_data.h"

namespace gui {

class PlotChart : public QChartView {
public:
    explicit PlotChart(QWidget* parent);
    void SetData(const kvSPlotData& data);
    // What the template gives it; it may be made smaller where the screen is.
    void SetNaturalSize(QSize size);
    QSize sizeHint() const override { return natural; }

private:
    QDateTimeAxis* time;  // owned by the chart
    QValueAxis* value;
    QSize natural;
};

}  // namespace gui
