// The modal property sheet. Its state lives on the stack of PropertySheetW
// and is linked into the thread's kvCUiThread while shown, so frontends can
// read and drive it. OK and Cancel only ask it to end; the pages are told
// from PropertySheetW itself once the modal loop has returned, never from
// inside the action that asked.
#include <iterator>

#include "platform/window/dialog.h"
#include "platform/window/sheet.h"

namespace {

// A text given directly or as a string number of the instance.
std::wstring ResolveText(HINSTANCE instance, LPCWSTR text) {
    if (!text) return L"";
    if (!IS_INTRESOURCE(text)) return text;
    wchar_t buffer[256];
    auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(text));
    return LoadStringW(instance, id, buffer, static_cast<int>(std::size(buffer))) > 0 ? buffer : L"";
}

kvSSheetState* SheetOf(HWND frame) {
    kvSSheetState* sheet = kvCUiThread::Current().sheet;
    return sheet && sheet->frame == frame ? sheet : nullptr;
}

// Closing the sheet's window is cancelling it.
LRESULT CALLBACK FrameProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        if (kvSSheetState* sheet = SheetOf(handle); sheet && sheet->end == kvSSheetState::kvEEnd::None) {
            sheet->end = kvSSheetState::kvEEnd::Cancel;
            kvNotifyModelChanged();
        }
        return 0;
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

// The page's answer (its dialog result).
LRESULT NotifyPage(const kvSSheetState& sheet, const kvSSheetPage& page, UINT code) {
    PSHNOTIFY notice{};
    notice.hdr.hwndFrom = sheet.frame;
    notice.hdr.idFrom = 0;
    notice.hdr.code = code;
    return SendMessageW(page.dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
}

// Tells the pages in order; -1 when all took it, else the index of the page
// that refused an apply (the pages after it are not told).
int TellPages(kvSSheetState& sheet, UINT code) {
    for (std::size_t i = 0; i < sheet.pages.size(); ++i) {
        if (!IsWindow(sheet.pages[i].dialog)) continue;
        LRESULT answer = NotifyPage(sheet, sheet.pages[i], code);
        if (code == PSN_APPLY && (answer == PSNRET_INVALID || answer == PSNRET_INVALID_NOCHANGEPAGE))
            return answer == PSNRET_INVALID ? static_cast<int>(i) : sheet.active;
    }
    return -1;
}

bool BuildPages(const PROPSHEETHEADERW& header, kvSSheetState& sheet) {
    for (UINT i = 0; i < header.nPages; ++i) {
        kvSSheetPage page;
        page.record = header.ppsp[i];
        page.dialogTemplate = FindDialogTemplate(page.record.hInstance, page.record.pszTemplate);
        if (!page.dialogTemplate) return false;
        if ((page.record.dwFlags & PSP_USETITLE) && page.record.pszTitle)
            page.title = ResolveText(page.record.hInstance, page.record.pszTitle);
        else if (page.dialogTemplate->caption)
            page.title = page.dialogTemplate->caption;
        sheet.pages.push_back(std::move(page));
    }
    return true;
}

// Unlinks the sheet and destroys its windows however PropertySheetW leaves.
struct kvSShownSheet {
    kvCUiThread& thread;
    kvSSheetState& sheet;
    ~kvSShownSheet() {
        for (kvSSheetPage& page : sheet.pages)
            if (page.dialog) DestroyWindow(page.dialog);
        DestroyWindow(sheet.frame);
        thread.sheet = nullptr;
        kvNotifyModelChanged();
    }
};

}  // namespace

bool kvShowSheetPage(kvSSheetState& sheet, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= sheet.pages.size()) return false;
    kvSSheetPage& page = sheet.pages[index];
    sheet.active = index;
    kvNotifyModelChanged();
    if (!IsWindow(page.dialog)) {
        page.dialog = nullptr;
        // The page record the procedure sees in WM_INITDIALOG is the sheet's copy.
        page.dialog = kvBuildDialog(page.record.hInstance, *page.dialogTemplate, sheet.frame,
                                    page.record.pfnDlgProc, reinterpret_cast<LPARAM>(&page.record));
        if (!page.dialog) return false;
    }
    NotifyPage(sheet, page, PSN_SETACTIVE);
    return true;
}

INT_PTR PropertySheetW(const PROPSHEETHEADERW* header) {
    kvCUiThread& thread = kvCUiThread::Current();
    if (!header || !(header->dwFlags & PSH_PROPSHEETPAGE) || header->nPages == 0 || !header->ppsp ||
        thread.sheet || !thread.messageBoxes.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    kvSSheetState sheet;
    if (!BuildPages(*header, sheet)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    sheet.caption = ResolveText(header->hInstance, header->pszCaption);
    std::shared_ptr<kvCWindow> frame = kvNewWindow(kvEControlKind::None, FrameProcedure, nullptr);
    frame->text = sheet.caption;
    frame->instance = header->hInstance;
    frame->style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    sheet.frame = frame->handle;

    thread.sheet = &sheet;
    kvSShownSheet shown{thread, sheet};
    kvShowSheetPage(sheet, header->nStartPage < header->nPages ? static_cast<int>(header->nStartPage) : 0);

    for (;;) {
        // A quit request ends the sheet as Cancel, so every page still gets
        // to shut down what it started.
        if (!kvRunModalLoop([&] { return sheet.end != kvSSheetState::kvEEnd::None; }))
            sheet.end = kvSSheetState::kvEEnd::Cancel;
        const bool accepted = sheet.end == kvSSheetState::kvEEnd::Ok;
        sheet.closing = true;
        kvNotifyModelChanged();
        const int refusedOn = TellPages(sheet, accepted ? PSN_APPLY : PSN_RESET);
        if (refusedOn < 0) return accepted ? 1 : 0;
        // Refused: the sheet stays open for another OK or a Cancel.
        sheet.end = kvSSheetState::kvEEnd::None;
        sheet.closing = false;
        if (refusedOn != sheet.active) kvShowSheetPage(sheet, refusedOn);
        kvNotifyModelChanged();
    }
}
