#include "gui/input_mapper.h"

#include <algorithm>
#include <cwctype>
#include <iterator>

#include "platform/kernel/name_fold.h"

namespace gui {
namespace {

using Kind = Action::Kind;

Action Make(Kind kind, ControlId control = 0, int index = -1) { return Action{kind, control, index}; }

// How far each navigation key moves in a closed list.
struct Step {
    Key key;
    int delta;
};
constexpr int kListPage = 8;
constexpr Step kListSteps[] = {{Key::Up, -1},           {Key::Left, -1},          {Key::Down, 1}, {Key::Right, 1},
                               {Key::PageUp, -kListPage}, {Key::PageDown, kListPage}};

// The item a navigation key selects; -1 when the selection stays.
int NavigatedItem(Key key, const ControlState& list) {
    const int last = static_cast<int>(list.items.size()) - 1;
    if (last < 0) return -1;
    int target = -1;
    if (key == Key::Home) target = 0;
    else if (key == Key::End) target = last;
    else if (auto step = std::find_if(std::begin(kListSteps), std::end(kListSteps), [&](Step s) { return s.key == key; });
             step != std::end(kListSteps))
        target = list.selection < 0 ? 0 : std::clamp(list.selection + step->delta, 0, last);
    return target == list.selection ? -1 : target;
}

// The next item after the selection whose text begins with the character,
// letter case and accents ignored, wrapping round; -1 for none.
int ItemStartingWith(const ControlState& list, wchar_t character) {
    auto startsWith = [&](const std::wstring& text) { return SameFirstFoldedLetter(text, character); };
    const std::size_t count = list.items.size();
    const std::size_t after = list.selection < 0 ? count - 1 : static_cast<std::size_t>(list.selection);
    for (std::size_t offset = 1; offset <= count; ++offset)
        if (startsWith(list.items[(after + offset) % count])) return static_cast<int>((after + offset) % count);
    return -1;
}

// The radio button an arrow key moves to within the focused one's group
// (from a control that starts a group up to the next one), wrapping round.
Action MoveInRadioGroup(const PageState& page, const ControlState& radio, bool forward) {
    const auto& controls = page.controls;
    auto at = std::find_if(controls.begin(), controls.end(), [&](const ControlState& c) { return c.id == radio.id; });
    auto first = at;
    while (first != controls.begin() && !first->startsGroup) --first;
    auto last = at + 1;
    while (last != controls.end() && !last->startsGroup) ++last;
    std::vector<const ControlState*> group;
    for (auto it = first; it != last; ++it)
        if (it->kind == ControlKind::RadioButton && it->enabled) group.push_back(&*it);
    auto self = std::find(group.begin(), group.end(), &*at);
    if (group.size() < 2 || self == group.end()) return {};
    std::size_t index = static_cast<std::size_t>(self - group.begin());
    std::size_t next = forward ? (index + 1) % group.size() : (index + group.size() - 1) % group.size();
    return Make(Kind::Click, group[next]->id);
}

Action SwitchPage(const UiState& state, int delta) {
    const int count = static_cast<int>(state.pages.size());
    if (count == 0) return {};
    return Make(Kind::ShowPage, 0, (state.activePage + delta + count) % count);
}

Action MapFocusedKey(const Input& input, const UiState& state, const ControlState& focused) {
    const bool pushButton = focused.kind == ControlKind::PushButton || focused.kind == ControlKind::DefaultPushButton;
    if (input.key == Key::Enter) return pushButton ? Make(Kind::Click, focused.id) : Make(Kind::Ok);
    switch (focused.kind) {
        case ControlKind::DropDownList: {
            if (input.key == Key::OpenList) return Make(Kind::OpenList, focused.id);
            int target = input.key == Key::Character ? ItemStartingWith(focused, input.character)
                                                     : NavigatedItem(input.key, focused);
            if (target < 0 || target == focused.selection) return {};
            return Make(Kind::Select, focused.id, target);
        }
        case ControlKind::RadioButton:
            if (input.key == Key::Space) return Make(Kind::Click, focused.id);
            if (input.key == Key::Up || input.key == Key::Left || input.key == Key::Down || input.key == Key::Right)
                return MoveInRadioGroup(*ActivePage(state), focused, input.key == Key::Down || input.key == Key::Right);
            return {};
        default:
            return input.key == Key::Space ? Make(Kind::Click, focused.id) : Action{};
    }
}

// OK and Cancel take Space and Enter; the tab strip's Left and Right change
// the page, without wrapping; Enter there is OK, the default button.
Action MapSheetFocusKey(const Input& input, const UiState& state) {
    const bool press = input.key == Key::Space || input.key == Key::Enter;
    switch (state.focus) {
        case SheetFocus::Ok: return press ? Make(Kind::Ok) : Action{};
        case SheetFocus::Cancel: return press ? Make(Kind::Cancel) : Action{};
        case SheetFocus::Tabs: {
            if (input.key == Key::Enter) return Make(Kind::Ok);
            const int step = input.key == Key::Left ? -1 : input.key == Key::Right ? 1 : 0;
            const int target = state.activePage + step;
            if (step == 0 || target < 0 || target >= static_cast<int>(state.pages.size())) return {};
            return Make(Kind::ShowPage, 0, target);
        }
        default: return {};
    }
}

Action MapKey(const Input& input, const UiState& state) {
    switch (input.key) {
        case Key::Tab: return Make(Kind::MoveFocus);
        case Key::BackTab: return Make(Kind::MoveFocusBack);
        case Key::Escape: return Make(Kind::Cancel);
        case Key::NextPage: return SwitchPage(state, +1);
        case Key::PreviousPage: return SwitchPage(state, -1);
        default: break;
    }
    if (state.focus != SheetFocus::Page) return MapSheetFocusKey(input, state);
    if (const ControlState* focused = FocusedControl(state)) return MapFocusedKey(input, state, *focused);
    return input.key == Key::Enter ? Make(Kind::Ok) : Action{};
}

}  // namespace

Action MapInput(const Input& input, const UiState& state) {
    // A message box above the sheet takes only its own answer.
    if (!state.messageBoxes.empty())
        return input.kind == Input::Kind::CloseMessageBox ? Make(Kind::CloseMessageBox) : Action{};
    if (!state.acceptsInput) return {};
    switch (input.kind) {
        case Input::Kind::Key: return MapKey(input, state);
        case Input::Kind::Click: return Make(Kind::Click, input.control);
        case Input::Kind::ChooseItem: return Make(Kind::Select, input.control, input.index);
        case Input::Kind::ListOpened: return Make(Kind::Focus, input.control);
        case Input::Kind::ClickTab: return Make(Kind::ShowPage, 0, input.index);
        case Input::Kind::Ok: return Make(Kind::Ok);
        case Input::Kind::Cancel:
        case Input::Kind::CloseWindow: return Make(Kind::Cancel);
        default: return {};
    }
}

}  // namespace gui
