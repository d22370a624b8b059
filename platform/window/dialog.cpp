// Dialogs: the window a template becomes, its procedure (which hands
// messages to the dialog procedure) and the calls on dialog items.
#include "platform/window/dialog.h"

#include "platform/window/controls.h"

namespace {

// A handled message answers with the dialog result (DWL_MSGRESULT), as a
// dialog does; WM_INITDIALOG answers with the procedure's own answer.
LRESULT CALLBACK DialogProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // The shared pointer keeps the window object alive while the procedure runs, so messageResult
    // can still be read if the procedure destroys the dialog.
    std::shared_ptr<kvCWindow> dialog = kvFindWindow(handle);
    if (!dialog) return 0;
    DLGPROC procedure = dialog->dialogProcedure;
    // A handled message that sets no result answers 0. A message sent to the same dialog from
    // inside the procedure clears this too, so a result has to be set after such nested calls.
    dialog->messageResult = 0;
    BOOL handled = procedure ? procedure(handle, message, wParam, lParam) : FALSE;
    if (message == WM_INITDIALOG) return handled;
    if (handled) return dialog->messageResult;
    if (message == WM_CLOSE) return 0;  // a dialog ends through its owner, not by closing
    return DefWindowProcW(handle, message, wParam, lParam);
}

// A bitmap control takes its text from the bitmap resource, not from its template row; a missing
// resource or text gives an empty string.
std::wstring ControlText(HINSTANCE instance, const kvSDialogControl& row) {
    if (row.kind == kvEControlKind::Bitmap) {
        const kvSBitmapResource* bitmap = FindBitmapResource(instance, row.image);
        return bitmap && bitmap->text ? bitmap->text : L"";
    }
    return row.text ? row.text : L"";
}

}  // namespace

HWND kvBuildDialog(HINSTANCE instance, const kvSDialogTemplate& dialogTemplate, HWND parent, DLGPROC procedure,
                   LPARAM parameter) {
    std::shared_ptr<kvCWindow> dialog = kvNewWindow(kvEControlKind::None, DialogProcedure, parent);
    dialog->dialogProcedure = procedure;
    dialog->instance = instance;
    dialog->style = WS_CHILD | WS_VISIBLE;
    dialog->text = dialogTemplate.caption ? dialogTemplate.caption : L"";
    dialog->rect = RECT{0, 0, dialogTemplate.cx, dialogTemplate.cy};
    // The parent's child list is touched only on the parent's own thread. With a parent of another
    // thread the dialog is still built but not listed there.
    if (std::shared_ptr<kvCWindow> owner = kvFindWindow(parent); owner && owner->thread->IsCurrent())
        owner->children.push_back(dialog->handle);

    for (std::size_t i = 0; i < dialogTemplate.controlCount; ++i) {
        const kvSDialogControl& row = dialogTemplate.controls[i];
        std::shared_ptr<kvCWindow> control = kvNewWindow(row.kind, kvControlProcedure(row.kind), dialog->handle);
        control->instance = instance;
        control->id = row.id;
        control->style = row.style | WS_CHILD | WS_VISIBLE;
        control->text = ControlText(instance, row);
        // The template gives position and size, while RECT wants edges: x 10 with cx 50 ends at
        // 60.
        control->rect = RECT{row.x, row.y, row.x + row.cx, row.y + row.cy};
        control->enabled = (row.style & WS_DISABLED) == 0;
        dialog->children.push_back(control->handle);
    }

    // This choice is only reported to the procedure in wParam; it does not set dialog->focus.
    HWND firstFocus = nullptr;
    for (HWND child : dialog->children) {
        std::shared_ptr<kvCWindow> control = kvFindWindow(child);
        if (control && kvIsFocusable(*control)) {
            firstFocus = child;
            break;
        }
    }
    // Every control must exist by now, since the procedure may look them up with GetDlgItem to
    // fill them. Its answer is not used.
    kvCallProcedure(*dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstFocus), parameter);
    if (dialog->destroyed) return nullptr;
    // Runs after WM_INITDIALOG so that controls the procedure disabled are passed over, and a
    // usable focus it has set is kept.
    kvEnsureFocus(*dialog);
    kvNotifyModelChanged();
    return dialog->handle;
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC procedure,
                        LPARAM parameter) {
    const kvSDialogTemplate* dialogTemplate = FindDialogTemplate(instance, templateName);
    if (!dialogTemplate) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // A null parent is allowed; only a handle that is no window is refused.
    if (parent && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return kvBuildDialog(instance, *dialogTemplate, parent, procedure, parameter);
}

// Searches direct children in list order, so the first of several controls with the same id wins.
// That makes a shared id useless for reaching the later ones.
HWND GetDlgItem(HWND dialog, int id) {
    return kvWithWindow(dialog, HWND{nullptr}, [id](kvCWindow& window) {
        for (HWND child : window.children) {
            std::shared_ptr<kvCWindow> control = kvFindWindow(child);
            if (control && control->id == id) return child;
        }
        return HWND{nullptr};
    });
}

int GetDlgCtrlID(HWND control) { return static_cast<int>(GetWindowLongW(control, GWL_ID)); }

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) { return SetWindowTextW(GetDlgItem(dialog, id), text); }

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity) {
    return static_cast<UINT>(GetWindowTextW(GetDlgItem(dialog, id), buffer, capacity));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND button = GetDlgItem(dialog, id);
    if (!button) return FALSE;
    // Goes through BM_SETCHECK, so the dialog gets no BN_CLICKED and other radio buttons keep
    // their state.
    SendMessageW(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}
