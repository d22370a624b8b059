/*
 * Sets and reads a plot window's data inside kvWithWindow. The data is shared and const, so
 * setting new data replaces the pointer and leaves a reader's earlier data unchanged.
 */
#include "platform/window/plot_control.h"

#include "platform/window/window_model.h"

BOOL kvSetPlotData(HWND plot, std::shared_ptr<const kvSPlotData> data) {
    return kvWithWindow(plot, FALSE, [&](kvCWindow& window) {
        if (window.kind != kvEControlKind::Plot) return FALSE;
        window.plot = std::move(data);
        kvNotifyModelChanged();
        return TRUE;
    });
}

std::shared_ptr<const kvSPlotData> kvGetPlotData(HWND plot) {
    return kvWithWindow(plot, std::shared_ptr<const kvSPlotData>(),
                        [](kvCWindow& window) { return window.plot; });
}
