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

void kvMoveFocus(kvCWindow& dialog, bool backwards) {
    const std::vector<HWND>& children = dialog.children;
    std::size_t count = children.size();
    auto current = std::find(children.begin(), children.end(), dialog.focus);
    // From "before the first" (or "after the last") when nothing is focused.
    std::size_t at = current == children.end() ? (backwards ? 0 : count - 1)
                                                : static_cast<std::size_t>(current - children.begin());
    HWND next = nullptr;
    for (std::size_t step = 1; step <= count && count > 0; ++step) {
        std::size_t index = backwards ? (at + count - step) % count : (at + step) % count;
        std::shared_ptr<kvCWindow> control = kvFindWindow(children[index]);
        if (control && kvIsFocusable(*control)) {
            next = control->handle;
            break;
        }
    }
    if (next != dialog.focus) {
        dialog.focus = next;
        kvNotifyModelChanged();
    }
}

void kvEnsureFocus(kvCWindow& dialog) {
    std::shared_ptr<kvCWindow> focused = kvFindWindow(dialog.focus);
    if (focused && kvIsFocusable(*focused)) return;
    if (!focused) dialog.focus = nullptr;
    kvMoveFocus(dialog, false);
}

void kvControlEnabledChanged(kvCWindow& control) {
    std::shared_ptr<kvCWindow> dialog = kvFindWindow(control.parent);
    if (!dialog || !dialog->thread->IsCurrent()) return;
    if (!control.enabled && dialog->focus == control.handle)
        kvMoveFocus(*dialog, false);
    else if (control.enabled && !dialog->focus)
        kvEnsureFocus(*dialog);
}
