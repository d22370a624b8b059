// The desktop frontend's pure parts: dialog units to pixels, and what each
// key or click asks of the model, as tables of cases.
#include <gtest/gtest.h>

#include "gui/dialog_layout.h"
#include "gui/input_mapper.h"
#include "gui/page_plan.h"

#include <stdexcept>

namespace {

using gui::Action;
using gui::ControlKind;
using gui::ControlState;
using gui::Input;
using gui::Key;

// The rows fix the sum: the width is divided by 26 letter pairs and cut to a whole number, then
// halved with halves going up. For 311 that is 11, then 5.5, so 6. A width of 0 would come out as
// 0 this way, so the last row holds the floor of 1.
TEST(DialogUnits, BaseUnitsAreTheRoundedAverageLetterWidthAndTheHeight) {
    struct Case {
        int lettersWidth, height, horizontal, vertical;
    } cases[] = {
        {260, 13, 5, 13},  // 10 per pair: 5
        {286, 14, 6, 14},  // 11 per pair: rounds up to 6
        {311, 16, 6, 16},  // 11.96 per pair: cut to 11, rounds up to 6
        {0, 0, 1, 1},      // a font without metrics still gives a unit
    };
    for (const Case& c : cases) {
        gui::BaseUnits units = gui::BaseUnitsOf(c.lettersWidth, c.height);
        EXPECT_EQ(units.horizontal, c.horizontal) << c.lettersWidth;
        EXPECT_EQ(units.vertical, c.vertical) << c.lettersWidth;
    }
}

TEST(DialogUnits, RectanglesRoundToTheNearestPixel) {
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height: 124 * 5 / 4 = 155 and 15 * 13 / 8 = 24.375. Sizes are scaled on their own, not
    // taken from rounded edges. The second row tells the two apart: its bottom edge, 84, gives
    // 136.5, so 137 less 47 would be 90, where 89 is expected.
    const gui::BaseUnits units{5, 13};
    struct Case {
        int x, y, cx, cy;
        gui::PixelRect pixels;
    } cases[] = {
        {4, 4, 124, 15, {5, 7, 155, 24}},     // 6.5 rounds up, 24.375 down
        {81, 29, 48, 55, {101, 47, 60, 89}},  // 101.25, 47.125, 89.375
        {0, 0, 0, 0, {0, 0, 0, 0}},
        {1, 1, 2, 2, {1, 2, 3, 3}},           // 1.25, 1.625, 2.5 and 3.25
    };
    for (const Case& c : cases) EXPECT_EQ(gui::ToPixels(units, c.x, c.y, c.cx, c.cy), c.pixels) << c.x << "," << c.y;
}

TEST(DialogUnits, AnOpenListShowsTheItemsThatFitBelowTheBox) {
    // The height is that of the opened list with its box, so the 22 of the box come off first: 151
    // - 22 = 129. Only whole items count, which makes 9.92 into 9.
    const gui::PixelRect list{0, 0, 60, 151};
    EXPECT_EQ(gui::VisibleListItems(list, 22, 13), 9);                 // 129 / 13
    // Here the box is taller than the whole rectangle, which leaves -2 for the items. The answer
    // must still be 1.
    EXPECT_EQ(gui::VisibleListItems({0, 0, 60, 20}, 22, 13), 1);       // never none
    // An item height of 0 has to be caught before the division.
    EXPECT_EQ(gui::VisibleListItems(list, 22, 0), 1);
}

// A page like the Tune page: three radio buttons, a list, a push button
// that starts the next group, a check box and a disabled radio button.
constexpr gui::ControlId kAutomatic = 1, kByFrequency = 2, kBySite = 3, kList = 4, kTune = 5, kCheck = 6,
                         kOtherGroup = 7, kDisabledRadio = 8;

// Passing 0 as the focused id leaves the page without focus, since the ids start at 1. The
// selection goes to the list alone, and -1 stands for no selection.
gui::UiState Page(gui::ControlId focused, int selection = 1) {
    auto control = [&](gui::ControlId id, ControlKind kind, bool startsGroup) {
        ControlState state;
        state.id = id;
        state.kind = kind;
        state.startsGroup = startsGroup;
        state.focusable = true;
        // At most one control gets the focus, because the ids on the page are all different.
        state.focused = id == focused;
        return state;
    };
    gui::PageState page;
    page.created = true;
    // The order here is the order Tab and the arrows walk, and it is not the order of the ids: the
    // list sits between the second and third radio button. A group runs from one startsGroup to
    // the next, so kBySite still belongs with kAutomatic. The code below and the checkedSite case
    // index this vector by position, so a control inserted here shifts them.
    page.controls = {control(kAutomatic, ControlKind::RadioButton, true),
                     control(kByFrequency, ControlKind::RadioButton, false),
                     control(kList, ControlKind::DropDownList, false),
                     control(kBySite, ControlKind::RadioButton, false),
                     control(kTune, ControlKind::PushButton, true),
                     control(kCheck, ControlKind::CheckBox, false),
                     control(kOtherGroup, ControlKind::RadioButton, true),
                     control(kDisabledRadio, ControlKind::RadioButton, false)};
    // The empty first item must not match any letter. Two items start with E in different case and
    // two with A, so the letter cases can show that case is ignored and that the search goes on
    // from the selection and wraps.
    page.controls[2].items = {L"", L"Africa", L"Europe", L"east", L"Asia"};
    page.controls[2].selection = selection;
    // Position 7 is kDisabledRadio. With it off, kOtherGroup has no other radio button to move to.
    page.controls[7].enabled = false;
    gui::UiState state;
    state.hasSheet = true;
    state.acceptsInput = true;
    // The middle one of three pages is active, so both a next and a previous page exist without
    // wrapping.
    state.activePage = 1;
    state.pages = {gui::PageState{}, page, gui::PageState{}};
    return state;
}

// The braces fill kind, key, character, control and index in that order; an index of -1 means
// none.
Input KeyPress(Key key, wchar_t character = 0) { return Input{Input::Kind::Key, key, character, 0, -1}; }
Input Of(Input::Kind kind, gui::ControlId control = 0, int index = -1) { return Input{kind, Key::None, 0, control, index}; }

// Each case holds its own copy of the state, so a row can change it without touching the others.
struct MappingCase {
    const char* legend;
    gui::UiState state;
    Input input;
    Action expected;
};

TEST(InputMapper, EachInputAsksWhatTheSheetDoes) {
    using K = Action::Kind;
    // The focus is on the push button, where a click or a key would normally have an effect, so an
    // empty action in these cases comes from the message box alone.
    gui::UiState withBox = Page(kTune);
    withBox.messageBoxes.push_back({L"Beacon Tuned Successfully!", L"Korvex Beacon Configuration"});
    gui::UiState closing = Page(kTune);
    // Enter on this same page is a click on kTune in the first case; only this flag turns it into
    // nothing.
    closing.acceptsInput = false;
    gui::UiState onLastPage = Page(kTune);
    onLastPage.activePage = 2;
    const int kOk = static_cast<int>(gui::SheetStop::Ok), kCancel = static_cast<int>(gui::SheetStop::Cancel),
              kTabs = static_cast<int>(gui::SheetStop::Tabs);
    // The list keeps its focused mark while sheetStop names a place on the sheet, so these cases
    // also show that the sheet's stop wins: Space on the list does nothing, but Space on OK is OK.
    auto OnSheet = [](int stop) {
        gui::UiState state = Page(kList);
        state.sheetStop = static_cast<gui::SheetStop>(stop);
        return state;
    };
    gui::UiState checkedSite = Page(kList);
    // Position 3 is kBySite. With no radio button checked, Shift-Tab from the list lands on the
    // group's first, kAutomatic.
    checkedSite.pages[1].controls[3].checked = true;

    // An expected action reads kind, control, index, and {} is the action that does nothing. Tab
    // from the list skips kBySite, as its group was already a stop, and lands on kTune. From
    // Europe at 2 the letter E finds "east" at 3; from Asia at 4 the letter a wraps past the empty
    // item to Africa at 1. Arrows in a radio group give a click, not just a focus, because moving
    // there also picks the button.
    const MappingCase cases[] = {
        {"Enter presses the focused push button", Page(kTune), KeyPress(Key::Enter), {K::Click, kTune, -1}},
        {"Enter on a check box is OK", Page(kCheck), KeyPress(Key::Enter), {K::Ok, 0, -1}},
        {"Enter on a list is OK", Page(kList), KeyPress(Key::Enter), {K::Ok, 0, -1}},
        {"Enter with no focus is OK", Page(0), KeyPress(Key::Enter), {K::Ok, 0, -1}},
        {"Esc is Cancel", Page(kList), KeyPress(Key::Escape), {K::Cancel, 0, -1}},
        {"Tab moves on", Page(kList), KeyPress(Key::Tab), {K::Focus, kTune, -1}},
        {"Shift-Tab moves back to the radio group", Page(kList), KeyPress(Key::BackTab), {K::Focus, kAutomatic, -1}},
        {"Tab leaves a radio group as one stop", Page(kByFrequency), KeyPress(Key::Tab), {K::Focus, kList, -1}},
        {"Tab from the last stop goes to OK", Page(kOtherGroup), KeyPress(Key::Tab), {K::FocusSheet, 0, kOk}},
        {"Shift-Tab from the first stop goes to the tabs", Page(kAutomatic), KeyPress(Key::BackTab),
         {K::FocusSheet, 0, kTabs}},
        {"Tab from OK goes to Cancel", OnSheet(kOk), KeyPress(Key::Tab), {K::FocusSheet, 0, kCancel}},
        {"Tab from Cancel goes to the tabs", OnSheet(kCancel), KeyPress(Key::Tab), {K::FocusSheet, 0, kTabs}},
        {"Tab from the tabs goes round to the first stop", OnSheet(kTabs), KeyPress(Key::Tab), {K::Focus, kAutomatic, -1}},
        {"Shift-Tab from OK goes to the last stop", OnSheet(kOk), KeyPress(Key::BackTab), {K::Focus, kOtherGroup, -1}},
        {"Space on OK is OK", OnSheet(kOk), KeyPress(Key::Space), {K::Ok, 0, -1}},
        {"Enter on Cancel is Cancel", OnSheet(kCancel), KeyPress(Key::Enter), {K::Cancel, 0, -1}},
        {"Right on the tabs shows the next page", OnSheet(kTabs), KeyPress(Key::Right), {K::ShowPage, 0, 2}},
        {"a checked radio stands for its group", checkedSite, KeyPress(Key::BackTab), {K::Focus, kBySite, -1}},
        {"Space presses a check box", Page(kCheck), KeyPress(Key::Space), {K::Click, kCheck, -1}},
        {"Space picks a radio button", Page(kBySite), KeyPress(Key::Space), {K::Click, kBySite, -1}},
        {"Space on a list does nothing", Page(kList), KeyPress(Key::Space), {}},
        {"Ctrl-Tab to the next page", Page(kList), KeyPress(Key::NextPage), {K::ShowPage, 0, 2}},
        {"Ctrl-Tab from the last page wraps", onLastPage, KeyPress(Key::NextPage), {K::ShowPage, 0, 0}},
        {"Ctrl-Shift-Tab to the page before", Page(kList), KeyPress(Key::PreviousPage), {K::ShowPage, 0, 0}},
        {"Down selects the next item", Page(kList), KeyPress(Key::Down), {K::Select, kList, 2}},
        {"Up at the top stays", Page(kList, 0), KeyPress(Key::Up), {}},
        {"Down from no selection takes the first", Page(kList, -1), KeyPress(Key::Down), {K::Select, kList, 0}},
        {"End takes the last", Page(kList), KeyPress(Key::End), {K::Select, kList, 4}},
        {"PgDn stops at the last", Page(kList), KeyPress(Key::PageDown), {K::Select, kList, 4}},
        {"a letter takes the next item starting with it", Page(kList, 2), KeyPress(Key::Character, L'E'),
         {K::Select, kList, 3}},
        {"a letter wraps round", Page(kList, 4), KeyPress(Key::Character, L'a'), {K::Select, kList, 1}},
        {"a letter no item starts with", Page(kList), KeyPress(Key::Character, L'z'), {}},
        {"Alt-Down opens the list", Page(kList), KeyPress(Key::OpenList), {K::OpenList, kList, -1}},
        {"Down in a radio group picks the next one", Page(kAutomatic), KeyPress(Key::Down),
         {K::Click, kByFrequency, -1}},
        {"the group goes past the list to its last radio", Page(kByFrequency), KeyPress(Key::Right),
         {K::Click, kBySite, -1}},
        {"Down from the group's last radio wraps to its first", Page(kBySite), KeyPress(Key::Down),
         {K::Click, kAutomatic, -1}},
        {"Up from the first wraps to the last", Page(kAutomatic), KeyPress(Key::Up), {K::Click, kBySite, -1}},
        {"a group of one enabled radio stays", Page(kOtherGroup), KeyPress(Key::Down), {}},
        {"a click clicks", Page(kList), Of(Input::Kind::Click, kCheck), {K::Click, kCheck, -1}},
        {"an item chosen in an open list", Page(kList), Of(Input::Kind::ChooseItem, kList, 3), {K::Select, kList, 3}},
        {"a list opened by the mouse takes the focus", Page(kTune), Of(Input::Kind::ListOpened, kList),
         {K::Focus, kList, -1}},
        {"a tab clicked", Page(kList), Of(Input::Kind::ClickTab, 0, 2), {K::ShowPage, 0, 2}},
        {"the window's close button is Cancel", Page(kList), Of(Input::Kind::CloseWindow), {K::Cancel, 0, -1}},
        {"OK", Page(kList), Of(Input::Kind::Ok), {K::Ok, 0, -1}},
        {"a message box takes its answer", withBox, Of(Input::Kind::CloseMessageBox), {K::CloseMessageBox, 0, -1}},
        {"a message box keeps keys from the sheet", withBox, KeyPress(Key::Escape), {}},
        {"a message box keeps clicks from the sheet", withBox, Of(Input::Kind::Click, kTune), {}},
        {"a closing sheet takes nothing", closing, KeyPress(Key::Enter), {}},
    };
    for (const MappingCase& c : cases) {
        const Action action = gui::MapInput(c.input, c.state);
        // The three fields are checked apart, and without stopping, so one run shows every failing
        // row and which field was wrong. The casts let a failure print the kinds as numbers.
        EXPECT_EQ(static_cast<int>(action.kind), static_cast<int>(c.expected.kind)) << c.legend;
        EXPECT_EQ(action.control, c.expected.control) << c.legend;
        EXPECT_EQ(action.index, c.expected.index) << c.legend;
    }
}

}  // namespace

namespace {

// Controls built here share the id 100 unless told otherwise, so the plan has to refer to them by
// their position in the vector.
ControlState At(ControlKind kind, int x, int y, int cx, int cy, int templateId = 100) {
    ControlState control;
    control.kind = kind;
    control.templateId = templateId;
    control.x = x;
    control.y = y;
    control.cx = cx;
    control.cy = cy;
    return control;
}

// The control is its index in the vector given to PlanPage. The result points into the grid, so
// the plan must outlive it.
const gui::PlannedCell& CellOf(const gui::PlannedGrid& grid, std::size_t control) {
    for (const gui::PlannedCell& cell : grid.cells)
        if (cell.control == control) return cell;
    // A reference has no empty value to return, so a missing control throws, which GoogleTest
    // reports as a failure of the test.
    throw std::logic_error("control not in the grid");
}

// Like the Tune page: a radio, two label-and-list rows whose lists start at
// different places, a centred button, a group box with a list and a button.
TEST(PagePlan, RowsAndColumnsFollowTheTemplate) {
    // The lists come before their labels, so a label can only find its list by place: both 4 and 1
    // start at y 29. A list's height includes its opened part: list 7 reaches down to 185, past
    // the group box's end at 120, and still belongs to the box.
    const std::vector<ControlState> controls = {
        At(ControlKind::RadioButton, 4, 4, 101, 10),
        At(ControlKind::DropDownList, 81, 29, 48, 55),
        At(ControlKind::DropDownList, 57, 43, 72, 90),
        At(ControlKind::PushButton, 48, 60, 34, 11),
        At(ControlKind::Static, 19, 29, 38, 8, -1),
        At(ControlKind::Static, 19, 43, 30, 8, -1),
        At(ControlKind::GroupBox, 4, 80, 124, 40),
        At(ControlKind::DropDownList, 8, 92, 55, 93),
        At(ControlKind::PushButton, 78, 91, 46, 14),
    };
    // Button 3 runs from 48 to 82, so its middle, 65, is one unit off half of the 132 passed here;
    // that is close enough to count as centred.
    const gui::PagePlan plan = gui::PlanPage(controls, 132);
    ASSERT_EQ(plan.grids.size(), 2u);
    const gui::PlannedGrid& page = plan.grids[0];
    // One row for each different top outside the group box: 4, 29, 43, 60 and 80. The box itself
    // takes a single row, and its contents go into a grid of their own.
    EXPECT_EQ(page.rows, 5);
    EXPECT_EQ(page.columns, 3);          // the indent, the labels, the lists
    // The labels start at 19 and the radio button at 4, which leaves 15.
    EXPECT_EQ(page.indentUnits, 15);
    // The radio button starts at the left edge, before the indent, and takes the full width so
    // that its text does not widen the label column.
    EXPECT_EQ(CellOf(page, 0).columnSpan, 3);
    EXPECT_EQ(CellOf(page, 4).column, 1);
    EXPECT_EQ(CellOf(page, 5).column, 1);
    EXPECT_EQ(CellOf(page, 1).column, 2);  // one column for both lists
    EXPECT_EQ(CellOf(page, 2).column, 2);
    EXPECT_EQ(CellOf(page, 1).row, CellOf(page, 4).row);
    EXPECT_EQ(CellOf(page, 3).alignment, gui::CellAlignment::Centre);
    EXPECT_EQ(CellOf(page, 6).alignment, gui::CellAlignment::Fill);
    EXPECT_EQ(page.stretchColumn, 2);
    const gui::PlannedGrid& group = plan.grids[1];
    // The grid names its group box by index, here control 6.
    EXPECT_EQ(group.group, 6);
    // The list starts at 92 and the button at 91, so tops that differ by one unit must still share
    // a row.
    EXPECT_EQ(group.rows, 1);
    EXPECT_EQ(CellOf(group, 7).column, 0);
    EXPECT_EQ(CellOf(group, 8).column, 1);
    // Each label names the list beside it.
    ASSERT_EQ(plan.labels.size(), 2u);
    // The pairs hold indices into the controls, label first.
    EXPECT_EQ(plan.labels[0].label, 4u);
    EXPECT_EQ(plan.labels[0].control, 1u);
    EXPECT_EQ(plan.labels[1].label, 5u);
    EXPECT_EQ(plan.labels[1].control, 2u);
    // The group's list has no label beside it: the group's title names it.
    ASSERT_EQ(plan.titled.size(), 1u);
    // In this pair the label is the group box itself.
    EXPECT_EQ(plan.titled[0].label, 6u);
    EXPECT_EQ(plan.titled[0].control, 7u);
}

}  // namespace
