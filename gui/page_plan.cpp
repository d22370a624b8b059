/*
 * Turns the template positions of a page's controls into grids, one for the page and one for each
 * group box. PlanPage gives each control to the smallest box around it, then PlanGrid sorts a
 * box's members into rows and columns and notes which text labels which control. The last pass
 * reads those labels, so it has to follow the grids. Controls are named throughout by their index
 * in the vector given, which must keep its order while the plan is in use.
 */
#include "gui/page_plan.h"

#include <algorithm>
#include <cstdlib>

namespace gui {
namespace {

// Dialog units within which two edges count as the same, or a control as
// centred.
constexpr int kSlack = 5;
// A control this much of its container's width (in percent) fills it.
constexpr int kFillPercent = 80;

// A drop-down's template height includes its open list, so it is capped at the closed height;
// otherwise the list would overlap the controls below and pull them into its row.
int Bottom(const ControlState& control) {
    const int height = control.kind == ControlKind::DropDownList ? std::min(control.cy, kClosedListUnits) : control.cy;
    return control.y + height;
}

// Testing the centre lets a control stick out over the frame a little and still belong to the box.
bool Contains(const ControlState& group, const ControlState& control) {
    const int centreX = control.x + control.cx / 2, centreY = (control.y + Bottom(control)) / 2;
    return centreX >= group.x && centreX < group.x + group.cx && centreY >= group.y && centreY < group.y + group.cy;
}

// The smallest group box that holds the control; -1 for the page.
int ContainerOf(const std::vector<ControlState>& controls, std::size_t index) {
    int best = -1;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlState& group = controls[i];
        if (i == index || group.kind != ControlKind::GroupBox || !Contains(group, controls[index])) continue;
        // A box can lie only in one of strictly larger area, so two boxes can never hold each
        // other, nor can boxes of equal size.
        if (controls[index].kind == ControlKind::GroupBox && group.cx * group.cy <= controls[index].cx * controls[index].cy)
            continue;
        if (best < 0 || group.cx * group.cy < controls[best].cx * controls[best].cy) best = static_cast<int>(i);
    }
    return best;
}

using Row = std::vector<std::size_t>;

// The container's controls as rows, top to bottom, each left to right.
std::vector<Row> RowsOf(const std::vector<ControlState>& controls, std::vector<std::size_t> members) {
    std::sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
        return controls[a].y != controls[b].y ? controls[a].y < controls[b].y : controls[a].x < controls[b].x;
    });
    std::vector<Row> rows;
    int rowBottom = 0;
    for (std::size_t index : members) {
        const ControlState& control = controls[index];
        // A row takes in whatever starts above its lowest edge so far. After a control from 10 to
        // 24, one at y 20 joins the row and one at y 24 opens the next.
        if (rows.empty() || control.y >= rowBottom) {
            rows.push_back({});
            rowBottom = 0;
        }
        rows.back().push_back(index);
        rowBottom = std::max(rowBottom, Bottom(control));
    }
    for (Row& row : rows)
        std::sort(row.begin(), row.end(), [&](std::size_t a, std::size_t b) { return controls[a].x < controls[b].x; });
    return rows;
}

// Used only in rows of two or more controls; a control alone in its row is aligned by its place in
// the container.
CellAlignment AlignmentInCell(const ControlState& control) {
    switch (control.kind) {
        case ControlKind::DropDownList:
        case ControlKind::GroupBox: return CellAlignment::Fill;
        case ControlKind::Static: return control.rightAligned ? CellAlignment::Right : CellAlignment::Left;
        default: return CellAlignment::Left;
    }
}

PlannedGrid PlanGrid(const std::vector<ControlState>& controls, int group, const std::vector<std::size_t>& members,
                     int left, int right, PagePlan& plan) {
    PlannedGrid grid;
    grid.group = group;
    const std::vector<Row> rows = RowsOf(controls, members);
    grid.rows = static_cast<int>(rows.size());
    int leftmost = right;
    std::size_t widest = 1;
    for (const Row& row : rows) {
        leftmost = std::min(leftmost, controls[row.front()].x);
        widest = std::max(widest, row.size());
    }
    auto indented = [&](const Row& row) { return controls[row.front()].x - leftmost > kSlack; };
    // Only rows of several controls create the indent, and the smallest one counts: with the
    // leftmost row at 10, rows starting at 20 and 24 give 10. Zero means no indent column.
    int indent = 0;
    for (const Row& row : rows)
        if (row.size() > 1 && indented(row))
            indent = indent == 0 ? controls[row.front()].x - leftmost : std::min(indent, controls[row.front()].x - leftmost);
    grid.indentUnits = indent;
    const int first = indent > 0 ? 1 : 0;
    grid.columns = first + static_cast<int>(widest);
    // The last column stretches unless a drop-down claims the role below; with several, the last
    // one met decides.
    grid.stretchColumn = grid.columns - 1;
    const int width = right - left;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        const int rowIndex = static_cast<int>(r);
        if (row.size() == 1) {
            const ControlState& control = controls[row.front()];
            // In a container 200 wide, a control of 160 reaches 80 percent and fills the row,
            // while one of 60 at 70 has 70 on both sides and is centred.
            const int before = control.x - left, after = right - (control.x + control.cx);
            PlannedCell cell{row.front(), rowIndex, 0, grid.columns, CellAlignment::Left};
            if (control.kind == ControlKind::GroupBox || control.cx * 100 >= width * kFillPercent)
                cell.alignment = CellAlignment::Fill;
            else if (std::abs(before - after) <= kSlack && before > kSlack)
                cell.alignment = CellAlignment::Centre;
            else if (indent > 0 && indented(row)) {
                cell.column = first;
                cell.columnSpan = grid.columns - first;
            }
            grid.cells.push_back(cell);
            continue;
        }
        for (std::size_t i = 0; i < row.size(); ++i) {
            PlannedCell cell{row[i], rowIndex, first + static_cast<int>(i), 1, AlignmentInCell(controls[row[i]])};
            // A row that isn't indented starts in the indent column and spans it, so its second
            // control still lines up with those of indented rows: with an indent, the first covers
            // columns 0 and 1 and the second is in 2.
            if (i == 0 && !indented(row)) {
                cell.column = 0;
                cell.columnSpan = first + 1;
            }
            // The last control takes the columns that a shorter row leaves over, so each row
            // reaches the grid's right edge.
            if (i + 1 == row.size()) cell.columnSpan = grid.columns - cell.column;
            if (controls[row[i]].kind == ControlKind::DropDownList) grid.stretchColumn = first + static_cast<int>(i);
            grid.cells.push_back(cell);
            // A static text without an id names what stands to its right.
            const ControlState& control = controls[row[i]];
            if (control.kind == ControlKind::Static && control.templateId < 0 && i + 1 < row.size() &&
                controls[row[i + 1]].kind != ControlKind::GroupBox)
                plan.labels.push_back({row[i], row[i + 1]});
        }
    }
    return grid;
}

}  // namespace

PagePlan PlanPage(const std::vector<ControlState>& controls, int pageWidth) {
    PagePlan plan;
    // Slot i + 1 belongs to control i, which lets ContainerOf's -1 for the page fall on slot 0.
    std::vector<std::vector<std::size_t>> members(controls.size() + 1);  // [0]: the page
    for (std::size_t i = 0; i < controls.size(); ++i)
        members[static_cast<std::size_t>(ContainerOf(controls, i) + 1)].push_back(i);
    // The page's grid comes first, then the boxes in the order of their controls.
    plan.grids.push_back(PlanGrid(controls, -1, members[0], 0, pageWidth, plan));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind != ControlKind::GroupBox) continue;
        const ControlState& group = controls[i];
        plan.grids.push_back(
            PlanGrid(controls, static_cast<int>(i), members[i + 1], group.x, group.x + group.cx, plan));
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const int group = ContainerOf(controls, i);
        if (controls[i].kind != ControlKind::DropDownList || group < 0) continue;
        const bool labelled = std::any_of(plan.labels.begin(), plan.labels.end(),
                                          [&](const PlannedLabel& label) { return label.control == i; });
        // Without a label of its own, the drop-down is paired with the group box around it; one
        // directly on the page was skipped above.
        if (!labelled) plan.titled.push_back({static_cast<std::size_t>(group), i});
    }
    return plan;
}

}  // namespace gui
