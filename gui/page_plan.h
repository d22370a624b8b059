#pragma once
// How a page's controls are arranged in the window: grids of rows and
// columns derived from where the template puts them, to be filled by Qt's
// layouts in the desktop's font, so nothing is placed at a fixed pixel.
//
// A group box holds the controls whose centre lies in it; the page holds
// the rest and the group boxes. In each, controls whose one-line extents
// overlap down the page are a row. Rows of several controls share columns
// by their order from the left (so labels line up, and so do their lists);
// a row that starts right of the others is indented by an extra first
// column. A row of one control spans the grid: filling it when the template
// gives it the width, centred when it stands in the middle, else at the
// left. A static text without an id is the label of the control to its
// right in its row; a list without one is named by its group's title. Pure:
// template positions in, a plan out.
#include <cstddef>
#include <vector>

#include "gui/ui_state.h"

namespace gui {

enum class CellAlignment { Fill, Left, Right, Centre };

struct PlannedCell {
    std::size_t control = 0;  // index in the page's controls
    int row = 0, column = 0, columnSpan = 1;
    CellAlignment alignment = CellAlignment::Left;
};

struct PlannedGrid {
    int group = -1;        // the group box's index in the controls; -1: the page
    int columns = 1;
    int indentUnits = 0;   // width of the indent column in dialog units; 0: none
    int stretchColumn = 0; // the column that takes spare width
    int rows = 0;
    std::vector<PlannedCell> cells;
};

struct PlannedLabel {
    std::size_t label = 0;   // a static text...
    std::size_t control = 0; // ...naming this control
};

struct PagePlan {
    std::vector<PlannedGrid> grids;  // the page's first, then each group box's
    std::vector<PlannedLabel> labels;
    // Lists without a label of their own in a group box: the group's title
    // names them (label: the group box).
    std::vector<PlannedLabel> titled;
};

PagePlan PlanPage(const std::vector<ControlState>& controls, int pageWidth);

// A drop-down's template height is that of its open list; closed it is one
// line, at most this high in dialog units.
inline constexpr int kClosedListUnits = 12;

}  // namespace gui
