// What a frontend does on the user's behalf, refused where the user could
// not have done it: on a disabled control, on a page that is not shown,
// below a message box, on a sheet that is closing.
#include "platform/window/controls.h"
#include "platform/window/frontend.h"
#include "platform/window/sheet.h"

namespace {

bool SheetOpen(const kvCUiThread& thread) {
    return thread.sheet && thread.sheet->end == kvSSheetState::kvEEnd::None && !thread.sheet->closing;
}

bool TopBoxOpen(const kvCUiThread& thread) {
    return !thread.messageBoxes.empty() && !thread.messageBoxes.back()->closed;
}

// The control, when the user can reach it now.
std::shared_ptr<kvCWindow> Reachable(HWND handle) {
    std::shared_ptr<kvCWindow> control = kvFindWindow(handle);
    if (!control || !control->thread->IsCurrent() || !kvIsFocusable(*control)) return nullptr;
    kvCUiThread& thread = kvCUiThread::Current();
    if (!thread.messageBoxes.empty()) return nullptr;
    std::shared_ptr<kvCWindow> dialog = kvFindWindow(control->parent);
    if (!dialog || !dialog->enabled) return nullptr;
    // While the sheet is up it is modal: only its active page takes input.
    if (thread.sheet) {
        const kvSSheetState& sheet = *thread.sheet;
        if (!SheetOpen(thread) || sheet.active < 0 || sheet.pages[sheet.active].dialog != dialog->handle)
            return nullptr;
    }
    return control;
}

void Focus(kvCWindow& control) {
    // A control the user acts on takes the focus from OK, Cancel or the tabs.
    if (kvSSheetState* sheet = kvCUiThread::Current().sheet) kvSetSheetFocus(*sheet, kvESheetFocus::Page);
    std::shared_ptr<kvCWindow> dialog = kvFindWindow(control.parent);
    if (!dialog || dialog->focus == control.handle) return;
    dialog->focus = control.handle;
    kvNotifyModelChanged();
}

}  // namespace

bool kvUiAcceptsInput(HWND control) { return Reachable(control) != nullptr; }

bool kvUiClick(HWND handle) {
    std::shared_ptr<kvCWindow> control = Reachable(handle);
    if (!control || control->kind == kvEControlKind::DropDownList) return false;
    Focus(*control);
    kvClickButton(*control);
    return true;
}

bool kvUiSelectListItem(HWND handle, int index) {
    std::shared_ptr<kvCWindow> list = Reachable(handle);
    if (!list || list->kind != kvEControlKind::DropDownList) return false;
    if (index < 0 || static_cast<std::size_t>(index) >= list->items.size()) return false;
    Focus(*list);
    if (list->selection == index) return true;
    list->selection = index;
    kvNotifyModelChanged();
    kvNotifyParent(*list, CBN_SELCHANGE);
    return true;
}

bool kvUiSetFocus(HWND handle) {
    std::shared_ptr<kvCWindow> control = Reachable(handle);
    if (!control) return false;
    Focus(*control);
    return true;
}

bool kvUiMoveFocus(bool backwards) {
    kvCUiThread& thread = kvCUiThread::Current();
    if (!kvUiSheetAcceptsInput() || thread.sheet->active < 0) return false;
    std::shared_ptr<kvCWindow> dialog = kvFindWindow(thread.sheet->pages[thread.sheet->active].dialog);
    if (!dialog) return false;
    kvMoveSheetFocus(*thread.sheet, *dialog, backwards);
    return true;
}

bool kvUiSheetAcceptsInput() {
    kvCUiThread& thread = kvCUiThread::Current();
    return SheetOpen(thread) && thread.messageBoxes.empty();
}

bool kvUiShowPage(int index) {
    if (!kvUiSheetAcceptsInput()) return false;
    kvSSheetState& sheet = *kvCUiThread::Current().sheet;
    if (index < 0 || static_cast<std::size_t>(index) >= sheet.pages.size()) return false;
    if (index == sheet.active) return true;
    // A switch from the tab strip (Left, Right) keeps the focus there; one
    // from OK or Cancel (an F key) gives it to the page.
    if (sheet.focus != kvESheetFocus::Tabs) kvSetSheetFocus(sheet, kvESheetFocus::Page);
    return kvShowSheetPage(sheet, index);
}

namespace {
bool EndSheet(kvSSheetState::kvEEnd end) {
    if (!kvUiSheetAcceptsInput()) return false;
    kvCUiThread::Current().sheet->end = end;
    kvNotifyModelChanged();
    return true;
}
}  // namespace

bool kvUiPressOk() { return EndSheet(kvSSheetState::kvEEnd::Ok); }

bool kvUiPressCancel() { return EndSheet(kvSSheetState::kvEEnd::Cancel); }

bool kvUiCloseMessageBox() {
    kvCUiThread& thread = kvCUiThread::Current();
    if (!TopBoxOpen(thread)) return false;
    thread.messageBoxes.back()->closed = true;
    kvNotifyModelChanged();
    return true;
}
