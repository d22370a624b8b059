// The one place where the desktop frontend meets the window model's types.
#include "gui/ui_state.h"

#include <algorithm>

#include "platform/window/frontend.h"

namespace gui {
namespace {

// A kind without a match becomes Other, so a new model kind needs a case here before the widgets
// can tell it apart.
ControlKind KindOf(kvEControlKind kind) {
    switch (kind) {
        case kvEControlKind::Static: return ControlKind::Static;
        case kvEControlKind::PushButton: return ControlKind::PushButton;
        case kvEControlKind::DefaultPushButton: return ControlKind::DefaultPushButton;
        case kvEControlKind::CheckBox: return ControlKind::CheckBox;
        case kvEControlKind::RadioButton: return ControlKind::RadioButton;
        case kvEControlKind::GroupBox: return ControlKind::GroupBox;
        case kvEControlKind::DropDownList: return ControlKind::DropDownList;
        case kvEControlKind::Bitmap: return ControlKind::Bitmap;
        case kvEControlKind::Plot: return ControlKind::Plot;
        default: return ControlKind::Other;
    }
}

// An id is the window handle's own bits, so the two casts undo each other and a null handle
// becomes id 0. It identifies the control only while that window exists.
ControlId IdOf(HWND window) { return reinterpret_cast<ControlId>(window); }
HWND WindowOf(ControlId id) { return reinterpret_cast<HWND>(id); }

ControlState StateOf(const kvSControlView& view) {
    ControlState control;
    control.id = IdOf(view.window);
    control.templateId = view.id;
    control.kind = KindOf(view.kind);
    control.text = view.text;
    // The low style bits mean different things for different window classes, a button's type among
    // them, so SS_RIGHT is read only for static controls.
    control.rightAligned = (view.style & SS_RIGHT) != 0 && view.kind == kvEControlKind::Static;
    control.startsGroup = (view.style & WS_GROUP) != 0;
    control.x = view.x;
    control.y = view.y;
    control.cx = view.cx;
    control.cy = view.cy;
    control.enabled = view.enabled;
    control.focused = view.focused;
    control.focusable = view.focusable;
    // Only the checked state counts; an indeterminate box reads as unchecked.
    control.checked = view.check == BST_CHECKED;
    for (const kvSListItemView& item : view.items) control.items.push_back(item.text);
    control.selection = view.selection;
    control.plot = view.plot;
    return control;
}

}  // namespace

// Copies one model snapshot into the frontend's own types. The focus on OK, Cancel or the tabs
// isn't part of the snapshot: sheetStop keeps its default here, and the caller has to fill it in.
UiState ReadUiState() {
    kvSUiView view = kvUiSnapshot();
    UiState state;
    state.hasSheet = view.hasSheet;
    state.caption = view.sheet.caption;
    state.activePage = view.sheet.activePage;
    // Asked of the model separately from the snapshot, and only when there is a sheet.
    state.acceptsInput = view.hasSheet && kvUiSheetAcceptsInput();
    state.closing = view.hasSheet && view.sheet.closing;
    for (const kvSPageView& page : view.sheet.pages) {
        PageState pageState{page.title, page.created, page.cx, page.cy, {}};
        for (const kvSControlView& control : page.controls) pageState.controls.push_back(StateOf(control));
        state.pages.push_back(std::move(pageState));
    }
    for (const kvSMessageBoxView& box : view.messageBoxes) state.messageBoxes.push_back({box.text, box.caption});
    state.busy = view.busy;
    return state;
}

bool Perform(const Action& action) {
    switch (action.kind) {
        case Action::Kind::Click: return kvUiClick(WindowOf(action.control));
        case Action::Kind::Select: return kvUiSelectListItem(WindowOf(action.control), action.index);
        case Action::Kind::Focus: return kvUiSetFocus(WindowOf(action.control));
        case Action::Kind::ShowPage: return kvUiShowPage(action.index);
        case Action::Kind::Ok: return kvUiPressOk();
        case Action::Kind::Cancel: return kvUiPressCancel();
        case Action::Kind::CloseMessageBox: return kvUiCloseMessageBox();
        // FocusSheet and OpenList end up here, as the model has no call for them in this switch;
        // false tells the caller that nothing was done.
        default: return false;
    }
}

// Null is ruled out first, since otherwise it would match a failed LoadCursorW.
bool IsWaitCursor(const void* cursor) { return cursor && cursor == LoadCursorW(nullptr, IDC_WAIT); }

const PageState* ActivePage(const UiState& state) {
    // Covers a missing sheet, an empty page list and an index out of range. The pointer returned
    // leads into state, so it is good only while state lives and its pages aren't changed.
    if (!state.hasSheet || state.activePage < 0 || state.activePage >= static_cast<int>(state.pages.size()))
        return nullptr;
    return &state.pages[static_cast<std::size_t>(state.activePage)];
}

namespace {
// Searches the active page alone, so a control on another page gives nullptr even if its id is
// valid. The first match wins.
template <typename Predicate>
const ControlState* FindOnActivePage(const UiState& state, Predicate wanted) {
    const PageState* page = ActivePage(state);
    if (!page) return nullptr;
    auto found = std::find_if(page->controls.begin(), page->controls.end(), wanted);
    return found == page->controls.end() ? nullptr : &*found;
}
}  // namespace

const ControlState* FindControl(const UiState& state, ControlId id) {
    return FindOnActivePage(state, [&](const ControlState& control) { return control.id == id; });
}

const ControlState* FocusedControl(const UiState& state) {
    return FindOnActivePage(state, [](const ControlState& control) { return control.focused; });
}

}  // namespace gui
