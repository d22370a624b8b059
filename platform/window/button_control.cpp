// Push buttons, check boxes, radio buttons and group boxes.
#include <algorithm>

#include "platform/window/controls.h"

namespace {

bool Checkable(const kvCWindow& window) {
    return window.kind == kvEControlKind::CheckBox || window.kind == kvEControlKind::RadioButton;
}

// The siblings from the nearest WS_GROUP at or before the button up to the
// next WS_GROUP, as a dialog's radio group runs.
void UncheckGroupOthers(kvCWindow& button) {
    // Siblings are found through the parent's child list, so a button without a living parent, or
    // not listed there, changes nothing.
    std::shared_ptr<kvCWindow> dialog = kvFindWindow(button.parent);
    if (!dialog) return;
    const std::vector<HWND>& siblings = dialog->children;
    auto self = std::find(siblings.begin(), siblings.end(), button.handle);
    if (self == siblings.end()) return;
    std::size_t at = static_cast<std::size_t>(self - siblings.begin());
    std::size_t first = at;
    // Walks back to the group's start, stepping over handles without a window. With radios A
    // (WS_GROUP), B, C and then D (WS_GROUP), a click on C goes from 2 to 0; the forward loop
    // clears A and B and stops at D.
    for (;;) {
        std::shared_ptr<kvCWindow> sibling = kvFindWindow(siblings[first]);
        if (first == 0 || (sibling && (sibling->style & WS_GROUP))) break;
        --first;
    }
    for (std::size_t i = first; i < siblings.size(); ++i) {
        std::shared_ptr<kvCWindow> sibling = kvFindWindow(siblings[i]);
        if (!sibling) continue;
        // The first member usually carries WS_GROUP itself, so it must not end the loop.
        if (i > first && (sibling->style & WS_GROUP)) break;
        if (i != at && sibling->kind == kvEControlKind::RadioButton) sibling->check = BST_UNCHECKED;
    }
}

}  // namespace

void kvNotifyParent(kvCWindow& control, WORD code) {
    // The id is cut to 16 bits to fit the low word: -1 arrives as 65535.
    SendMessageW(control.parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control.id), code),
                 reinterpret_cast<LPARAM>(control.handle));
}

void kvClickButton(kvCWindow& button) {
    switch (button.kind) {
    case kvEControlKind::CheckBox:
        button.check = button.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        kvNotifyModelChanged();
        break;
    case kvEControlKind::RadioButton:
        UncheckGroupOthers(button);
        button.check = BST_CHECKED;
        kvNotifyModelChanged();
        break;
    case kvEControlKind::PushButton:
    case kvEControlKind::DefaultPushButton:
        break;
    default:
        return;
    }
    // Sent after the check state has changed, so a dialog procedure that handles BN_CLICKED reads
    // the new state.
    kvNotifyParent(button, BN_CLICKED);
}

LRESULT CALLBACK kvButtonProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case BM_GETCHECK:
        return kvWithWindow(handle, LRESULT{BST_UNCHECKED}, [](kvCWindow& button) {
            return static_cast<LRESULT>(Checkable(button) ? button.check : BST_UNCHECKED);
        });
    case BM_SETCHECK:
        kvWithWindow(handle, false, [wParam](kvCWindow& button) {
            // Any nonzero value means checked. Unlike a click, this sends no BN_CLICKED and leaves
            // the other radio buttons of the group alone.
            UINT check = wParam == BST_UNCHECKED ? BST_UNCHECKED : BST_CHECKED;
            if (Checkable(button) && button.check != check) {
                button.check = check;
                kvNotifyModelChanged();
            }
            return true;
        });
        return 0;
    case BM_CLICK:
        kvWithWindow(handle, false, [](kvCWindow& button) {
            // A disabled button ignores BM_CLICK; kvClickButton itself does not test for that.
            if (button.enabled) kvClickButton(button);
            return true;
        });
        return 0;
    default:
        return DefWindowProcW(handle, message, wParam, lParam);
    }
}
