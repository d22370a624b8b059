#pragma once
// A plot control's data: the page sets it, a frontend reads it through the
// snapshot (kvSControlView::plot). Any thread; carried to the owner.
#include <memory>

#include "platform/window/plot_data.h"
#include "platform/window/win_api.h"

BOOL kvSetPlotData(HWND plot, std::shared_ptr<const kvSPlotData> data);
std::shared_ptr<const kvSPlotData> kvGetPlotData(HWND plot);
