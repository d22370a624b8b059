#pragma once
// A plot control drawn in character cells: SNR in braille dots (or "*"),
// signal strength as "•" (or "+"), spans without a lock shaded "░" (or "."),
// changes of tuning as a dotted column "┆" (or "|") named in the top row,
// a value axis on the left and local clock times below. Without unicode
// every character is ASCII. Pure: the grid is all it touches.
#include "platform/window/plot_data.h"
#include "tui/screen_grid.h"

struct kvSCellBox {
    int top = 0, left = 0, width = 0, height = 0;
};

// utcOffsetSeconds: the local clock's offset from UTC, for the time labels.
void DrawPlot(kvCScreenGrid& grid, const kvSCellBox& box, const kvSPlotData& plot, bool unicode,
              long utcOffsetSeconds);
// The offset in effect now, for DrawPlot.
long LocalUtcOffsetSeconds();
