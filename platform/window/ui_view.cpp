// What a frontend reads: a copy of everything the calling thread shows.
#include "platform/window/controls.h"
#include "platform/window/frontend.h"

namespace {

// Copies by value, so the view stays usable after the control changes or is destroyed. Width and
// height are differences of the edges: left 10 and right 60 give cx 50.
kvSControlView ViewOf(const kvCWindow& control, const kvCWindow& dialog, bool dialogHasFocus) {
    kvSControlView view;
    view.window = control.handle;
    view.id = control.id;
    view.kind = control.kind;
    view.style = control.style;
    view.x = control.rect.left;
    view.y = control.rect.top;
    view.cx = control.rect.right - control.rect.left;
    view.cy = control.rect.bottom - control.rect.top;
    view.enabled = control.enabled;
    // The dialog keeps its focus handle while the sheet's focus is elsewhere, so both conditions
    // are needed to mark a control.
    view.focused = dialogHasFocus && dialog.focus == control.handle;
    view.focusable = kvIsFocusable(control);
    view.check = control.check;
    view.selection = control.selection;
    view.plot = control.plot;
    for (const kvSListItem& item : control.items) view.items.push_back(kvSListItemView{item.text, item.data});
    // A drop-down list shows its selected item, or nothing at -1; a selection of 0 or more must be
    // a valid index into items.
    if (control.kind == kvEControlKind::DropDownList)
        view.text = control.selection >= 0 ? control.items[control.selection].text : L"";
    else
        view.text = control.text;
    return view;
}

// A page not yet shown has no dialog: it reports its title and template size, with created false
// and no controls.
kvSPageView ViewOf(const kvSSheetPage& page, bool pageHasFocus) {
    kvSPageView view;
    view.title = page.title;
    view.cx = page.dialogTemplate->cx;
    view.cy = page.dialogTemplate->cy;
    std::shared_ptr<kvCWindow> dialog = kvFindWindow(page.dialog);
    view.created = dialog != nullptr;
    if (!dialog) return view;
    for (HWND child : dialog->children)
        if (std::shared_ptr<kvCWindow> control = kvFindWindow(child))
            view.controls.push_back(ViewOf(*control, *dialog, pageHasFocus));
    return view;
}

}  // namespace

// Must run on the thread that owns the sheet: Current() gives any other thread a state of its own,
// without sheet or boxes.
kvSUiView kvUiSnapshot() {
    kvCUiThread& thread = kvCUiThread::Current();
    kvSUiView view;
    view.generation = thread.generation;
    // System cursors are their own handles, so comparing pointers is enough.
    view.busy = GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
    if (const kvSSheetState* sheet = thread.sheet) {
        view.hasSheet = true;
        view.sheet.window = sheet->frame;
        view.sheet.caption = sheet->caption;
        view.sheet.activePage = sheet->active;
        view.sheet.closing = sheet->closing || sheet->end != kvSSheetState::kvEEnd::None;
        view.sheet.focus = sheet->focus;
        for (const kvSSheetPage& page : sheet->pages)
            view.sheet.pages.push_back(ViewOf(page, sheet->focus == kvESheetFocus::Page));
    }
    // A closed box can still be in the list; it is left out here.
    for (const kvSMessageBoxState* box : thread.messageBoxes)
        if (!box->closed) view.messageBoxes.push_back(kvSMessageBoxView{box->text, box->caption, box->type});
    return view;
}

// Compare this with the generation in the last snapshot to learn whether a new one is needed.
unsigned long kvUiGeneration() { return kvCUiThread::Current().generation; }

int kvUiWakeDescriptor() { return kvCUiThread::Current().queue.WakeDescriptor(); }

HWND kvUiFindControl(int id) {
    const kvSSheetState* sheet = kvCUiThread::Current().sheet;
    if (!sheet || sheet->active < 0) return nullptr;
    return GetDlgItem(sheet->pages[sheet->active].dialog, id);
}
