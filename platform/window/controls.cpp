// Which procedure each kind of control has, and the focus within a dialog.
#include "platform/window/controls.h"

#include <algorithm>

LRESULT CALLBACK kvButtonProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK kvComboBoxProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

WNDPROC kvControlProcedure(kvEControlKind kind) {
    switch (kind) {
    case kvEControlKind::PushButton:
    case kvEControlKind::DefaultPushButton:
    case kvEControlKind::CheckBox:
    case kvEControlKind::RadioButton:
    // Group boxes share the button procedure, but they hold no check state and a click on them
    // notifies nobody.
    case kvEControlKind::GroupBox:
        return kvButtonProcedure;
    case kvEControlKind::DropDownList:
        return kvComboBoxProcedure;
    default:
        return DefWindowProcW;
    }
}

bool kvIsFocusable(const kvCWindow& control) {
    if (control.destroyed || !control.enabled) return false;
    switch (control.kind) {
    case kvEControlKind::PushButton:
    case kvEControlKind::DefaultPushButton:
    case kvEControlKind::CheckBox:
    case kvEControlKind::RadioButton:
    case kvEControlKind::DropDownList:
        return true;
    default:
        return false;
    }
}

HWND kvNextFocusable(const kvCWindow& dialog, HWND from, bool backwards) {
    const std::vector<HWND>& children = dialog.children;
    const auto count = static_cast<std::ptrdiff_t>(children.size());
    auto current = std::find(children.begin(), children.end(), from);
    // From "before the first" (or "after the last") when from is none of them.
    std::ptrdiff_t at = current == children.end() ? (backwards ? count : -1) : current - children.begin();
    // The step comes before the first look, so the starting control is never returned. With three
    // children, going backwards from none starts at 3 and looks at 2, 1, 0.
    for (at += backwards ? -1 : 1; at >= 0 && at < count; at += backwards ? -1 : 1) {
        std::shared_ptr<kvCWindow> control = kvFindWindow(children[static_cast<std::size_t>(at)]);
        if (control && kvIsFocusable(*control)) return control->handle;
    }
    return nullptr;
}

void kvMoveFocus(kvCWindow& dialog, bool backwards) {
    HWND next = kvNextFocusable(dialog, dialog.focus, backwards);
    // The second search starts at the edge and can reach the focused control again, so a sole
    // focusable control keeps the focus. If this finds nothing either, the focus becomes nullptr.
    if (!next) next = kvNextFocusable(dialog, nullptr, backwards);  // round again
    if (next != dialog.focus) {
        dialog.focus = next;
        kvNotifyModelChanged();
    }
}

void kvEnsureFocus(kvCWindow& dialog) {
    std::shared_ptr<kvCWindow> focused = kvFindWindow(dialog.focus);
    if (focused && kvIsFocusable(*focused)) return;
    // A control that still exists but is unusable stays as the starting point, so the focus passes
    // to its next neighbour; a vanished one restarts from the first control.
    if (!focused) dialog.focus = nullptr;
    kvMoveFocus(dialog, false);
}

void kvControlEnabledChanged(kvCWindow& control) {
    std::shared_ptr<kvCWindow> dialog = kvFindWindow(control.parent);
    // The dialog's focus is changed only on the thread that owns it.
    if (!dialog || !dialog->thread->IsCurrent()) return;
    // The enabled flag must already hold its new value here, because the search relies on it to
    // pass over the disabled control.
    if (!control.enabled && dialog->focus == control.handle)
        kvMoveFocus(*dialog, false);
    else if (control.enabled && !dialog->focus)
        kvEnsureFocus(*dialog);
}
