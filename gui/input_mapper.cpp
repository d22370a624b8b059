/*
 * Maps one input to at most one Action and changes nothing itself. Mouse input already names its
 * target, while keys go through MapKey, which takes the sheet-wide keys first and hands the rest
 * to the focused control or to the sheet's own buttons and tabs. The Tab order is worked out
 * afresh from the page state at each press, so it follows controls that become enabled or checked.
 * An empty Action stands for input without effect.
 */
#include "gui/input_mapper.h"

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <vector>

namespace gui {
namespace {

using Kind = Action::Kind;

// Control 0 and index -1 stand for "not used by this kind".
Action Make(Kind kind, ControlId control = 0, int index = -1) { return Action{kind, control, index}; }

// How far each navigation key moves in a closed list.
struct Step {
    Key key;
    int delta;
};
// A fixed step in items, whatever number the open list shows.
constexpr int kListPage = 8;
constexpr Step kListSteps[] = {{Key::Up, -1},           {Key::Left, -1},          {Key::Down, 1}, {Key::Right, 1},
                               {Key::PageUp, -kListPage}, {Key::PageDown, kListPage}};

// The item a navigation key selects; -1 when the selection stays.
int NavigatedItem(Key key, const ControlState& list) {
    const int last = static_cast<int>(list.items.size()) - 1;
    // An empty list has last = -1, which std::clamp below must not get as its upper bound.
    if (last < 0) return -1;
    int target = -1;
    if (key == Key::Home) target = 0;
    else if (key == Key::End) target = last;
    else if (auto step = std::find_if(std::begin(kListSteps), std::end(kListSteps), [&](Step s) { return s.key == key; });
             step != std::end(kListSteps))
        target = list.selection < 0 ? 0 : std::clamp(list.selection + step->delta, 0, last);
    // A move stopped by an end of the list counts as no move: with 10 items, PageDown from 5 is
    // clamped from 13 to 9, and a second one from 9 gives -1.
    return target == list.selection ? -1 : target;
}

// The next item after the selection whose text begins with the character,
// letter case ignored, wrapping round; -1 for none.
int ItemStartingWith(const ControlState& list, wchar_t character) {
    auto startsWith = [&](const std::wstring& text) {
        return !text.empty() && std::towlower(static_cast<wint_t>(text.front())) ==
                                    std::towlower(static_cast<wint_t>(character));
    };
    const std::size_t count = list.items.size();
    // With nothing selected the search starts behind the last item, so offset 1 lands on item 0.
    // In an empty list count - 1 wraps round, but the loop then never runs.
    const std::size_t after = list.selection < 0 ? count - 1 : static_cast<std::size_t>(list.selection);
    // Offset count comes back to the starting item, so the selected item is tested last and is
    // returned when it alone matches; MapFocusedKey drops that result.
    for (std::size_t offset = 1; offset <= count; ++offset)
        if (startsWith(list.items[(after + offset) % count])) return static_cast<int>((after + offset) % count);
    return -1;
}

// The radio button an arrow key moves to within the focused one's group
// (from a control that starts a group up to the next one), wrapping round.
Action MoveInRadioGroup(const PageState& page, const ControlState& radio, bool forward) {
    const auto& controls = page.controls;
    // The radio button must be one of this page's controls, because the result is used without a
    // check for end().
    auto at = std::find_if(controls.begin(), controls.end(), [&](const ControlState& c) { return c.id == radio.id; });
    auto first = at;
    while (first != controls.begin() && !first->startsGroup) --first;
    auto last = at + 1;
    while (last != controls.end() && !last->startsGroup) ++last;
    // Disabled buttons are left out, so the arrows step over them; other kinds of control may
    // stand between the buttons without harm.
    std::vector<const ControlState*> group;
    for (auto it = first; it != last; ++it)
        if (it->kind == ControlKind::RadioButton && it->enabled) group.push_back(&*it);
    auto self = std::find(group.begin(), group.end(), &*at);
    if (group.size() < 2 || self == group.end()) return {};
    std::size_t index = static_cast<std::size_t>(self - group.begin());
    // Adding the size before taking 1 keeps the unsigned index from wrapping: from 0 in a group of
    // 3, backward gives (0 + 3 - 1) % 3 = 2.
    std::size_t next = forward ? (index + 1) % group.size() : (index + group.size() - 1) % group.size();
    return Make(Kind::Click, group[next]->id);
}

// Where the group of the control at index begins: the control before it
// that starts a group, or the page's first.
std::size_t GroupStart(const PageState& page, std::size_t index) {
    while (index > 0 && !page.controls[index].startsGroup) --index;
    // Index 0 is also the answer when no control up to here starts a group, so leading controls
    // form a group of their own.
    return index;
}

// The page's Tab stops in template order: each enabled focusable control,
// a radio group being one stop (its checked button, else its first enabled
// one) where its first enabled button stands.
std::vector<const ControlState*> TabStops(const PageState& page) {
    std::vector<const ControlState*> stops;
    // Groups are told apart by the index where they start, which lets later buttons of a group
    // already handled be skipped.
    std::vector<std::size_t> groupsSeen;
    const auto& controls = page.controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlState& control = controls[i];
        if (!control.focusable || !control.enabled) continue;
        if (control.kind != ControlKind::RadioButton) {
            stops.push_back(&control);
            continue;
        }
        const std::size_t group = GroupStart(page, i);
        if (std::find(groupsSeen.begin(), groupsSeen.end(), group) != groupsSeen.end()) continue;
        groupsSeen.push_back(group);
        const ControlState* stop = &control;
        // The test j == i lets the first button through even when it starts the group itself; any
        // later group start ends the scan.
        for (std::size_t j = i; j < controls.size() && (j == i || !controls[j].startsGroup); ++j)
            if (controls[j].kind == ControlKind::RadioButton && controls[j].enabled && controls[j].checked)
                stop = &controls[j];
        stops.push_back(stop);
    }
    return stops;
}

// The stop the focused control is, or belongs to (a radio button of a
// group); -1 for none.
int StopOf(const PageState& page, const std::vector<const ControlState*>& stops, const ControlState* focused) {
    if (!focused) return -1;
    // Pointer subtraction gives the index, so the stops and the focused control must point into
    // this page's own controls vector, not into copies.
    auto indexOf = [&](const ControlState* control) { return static_cast<std::size_t>(control - page.controls.data()); };
    for (std::size_t i = 0; i < stops.size(); ++i) {
        if (stops[i] == focused) return static_cast<int>(i);
        // The focused button needn't be the one that stands for its group, for example when
        // another is checked, so two radio buttons match when their groups start at the same
        // place.
        if (focused->kind == ControlKind::RadioButton && stops[i]->kind == ControlKind::RadioButton &&
            GroupStart(page, indexOf(stops[i])) == GroupStart(page, indexOf(focused)))
            return static_cast<int>(i);
    }
    return -1;
}

// The stop travels in the action's index, since OK, Cancel and the tab strip have no ControlId
// here.
Action FocusSheet(SheetStop stop) { return Make(Kind::FocusSheet, 0, static_cast<int>(stop)); }

// Tab and Shift-Tab go round the page's stops, OK, Cancel and the tab strip.
Action MoveInRing(const UiState& state, bool forward) {
    const PageState* page = ActivePage(state);
    const std::vector<const ControlState*> stops = page ? TabStops(*page) : std::vector<const ControlState*>{};
    // Enters the page at its first or last stop. A page without stops is passed over in the
    // direction of travel: forward from the tabs to OK, backward from OK to the tabs.
    auto pageStop = [&](bool first) {
        if (stops.empty()) return FocusSheet(first ? SheetStop::Ok : SheetStop::Tabs);
        return Make(Kind::Focus, (first ? stops.front() : stops.back())->id);
    };
    switch (state.sheetStop) {
        case SheetStop::Ok: return forward ? FocusSheet(SheetStop::Cancel) : pageStop(false);
        case SheetStop::Cancel: return FocusSheet(forward ? SheetStop::Tabs : SheetStop::Ok);
        case SheetStop::Tabs: return forward ? pageStop(true) : FocusSheet(SheetStop::Cancel);
        case SheetStop::Page: break;
    }
    const int at = StopOf(*page, stops, FocusedControl(state));
    // Focus on something that is no stop enters at the near end: the first stop going forward, the
    // last going backward. With no stops that gives 0 or -1, which the two checks below turn into
    // OK or the tabs.
    const int next = at < 0 ? (forward ? 0 : static_cast<int>(stops.size()) - 1) : at + (forward ? 1 : -1);
    if (next < 0) return FocusSheet(SheetStop::Tabs);
    if (next >= static_cast<int>(stops.size())) return FocusSheet(SheetStop::Ok);
    return Make(Kind::Focus, stops[static_cast<std::size_t>(next)]->id);
}

Action SwitchPage(const UiState& state, int delta) {
    const int count = static_cast<int>(state.pages.size());
    if (count == 0) return {};
    // Adding count keeps the remainder from going negative: from page 0 of 3, delta -1 gives (0 -
    // 1 + 3) % 3 = 2.
    return Make(Kind::ShowPage, 0, (state.activePage + delta + count) % count);
}

Action MapFocusedKey(const Input& input, const UiState& state, const ControlState& focused) {
    const bool pushButton = focused.kind == ControlKind::PushButton || focused.kind == ControlKind::DefaultPushButton;
    // Enter is settled before the kinds are told apart, so on a list, check box or radio button it
    // means OK.
    if (input.key == Key::Enter) return pushButton ? Make(Kind::Click, focused.id) : Make(Kind::Ok);
    switch (focused.kind) {
        case ControlKind::DropDownList: {
            if (input.key == Key::OpenList) return Make(Kind::OpenList, focused.id);
            int target = input.key == Key::Character ? ItemStartingWith(focused, input.character)
                                                     : NavigatedItem(input.key, focused);
            // The current item is dropped here too, because ItemStartingWith may wrap round to it;
            // selecting it again would be an action without a change.
            if (target < 0 || target == focused.selection) return {};
            return Make(Kind::Select, focused.id, target);
        }
        case ControlKind::RadioButton:
            // Arrows also yield a Click, not just a Focus, so moving through the group chooses the
            // button as Space does.
            if (input.key == Key::Space) return Make(Kind::Click, focused.id);
            if (input.key == Key::Up || input.key == Key::Left || input.key == Key::Down || input.key == Key::Right)
                return MoveInRadioGroup(*ActivePage(state), focused, input.key == Key::Down || input.key == Key::Right);
            return {};
        default:
            return input.key == Key::Space ? Make(Kind::Click, focused.id) : Action{};
    }
}

// Keys on the sheet's own OK, Cancel and tab strip.
Action MapSheetKey(const Input& input, const UiState& state) {
    const bool press = input.key == Key::Enter || input.key == Key::Space;
    switch (state.sheetStop) {
        case SheetStop::Ok: return press ? Make(Kind::Ok) : Action{};
        case SheetStop::Cancel: return press ? Make(Kind::Cancel) : Action{};
        default: break;
    }
    // OK and Cancel have returned and MapKey keeps SheetStop::Page away, so this is the tab strip,
    // where Space does nothing.
    if (input.key == Key::Enter) return Make(Kind::Ok);
    if (input.key == Key::Left || input.key == Key::Up) return SwitchPage(state, -1);
    if (input.key == Key::Right || input.key == Key::Down) return SwitchPage(state, +1);
    return {};
}

// These keys are taken before looking at the focus, so no control can give Tab, Escape or the page
// keys another meaning.
Action MapKey(const Input& input, const UiState& state) {
    switch (input.key) {
        case Key::Tab: return MoveInRing(state, true);
        case Key::BackTab: return MoveInRing(state, false);
        case Key::Escape: return Make(Kind::Cancel);
        case Key::NextPage: return SwitchPage(state, +1);
        case Key::PreviousPage: return SwitchPage(state, -1);
        default: break;
    }
    if (state.sheetStop != SheetStop::Page) return MapSheetKey(input, state);
    if (const ControlState* focused = FocusedControl(state)) return MapFocusedKey(input, state, *focused);
    return input.key == Key::Enter ? Make(Kind::Ok) : Action{};
}

}  // namespace

Action MapInput(const Input& input, const UiState& state) {
    // A message box above the sheet takes only its own answer.
    if (!state.messageBoxes.empty())
        return input.kind == Input::Kind::CloseMessageBox ? Make(Kind::CloseMessageBox) : Action{};
    // Checked after the message boxes, so a box can still be closed while the sheet takes no
    // input.
    if (!state.acceptsInput) return {};
    switch (input.kind) {
        case Input::Kind::Key: return MapKey(input, state);
        case Input::Kind::Click: return Make(Kind::Click, input.control);
        case Input::Kind::ChooseItem: return Make(Kind::Select, input.control, input.index);
        // Only the focus moves; opening the list by key is the separate OpenList action.
        case Input::Kind::ListOpened: return Make(Kind::Focus, input.control);
        case Input::Kind::ClickTab: return Make(Kind::ShowPage, 0, input.index);
        case Input::Kind::Ok: return Make(Kind::Ok);
        case Input::Kind::Cancel:
        case Input::Kind::CloseWindow: return Make(Kind::Cancel);
        default: return {};
    }
}

}  // namespace gui
