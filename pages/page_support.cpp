/*
 * Holds the small operations the pages have in common: filling a page record, answering the sheet,
 * copying controller state and working drop-down lists and check boxes. The state reads take a
 * lock and return copies, so a page can format the values after the lock is released. The list and
 * button helpers work by window messages and keep nothing between calls.
 */
#include "pages/page_support.h"

#include <mutex>

#include "app/beacon_manager.h"
#include "app/user_text.h"

std::optional<std::wstring> LoadPageTitle(UINT id) {
    const wchar_t* text = LoadUserText(id, nullptr);
    if (!text) return std::nullopt;
    return std::wstring(text);
}

void FillPageRecord(PROPSHEETPAGEW& record, HINSTANCE instance, UINT templateId,
                    const std::optional<std::wstring>& title, DLGPROC procedure) {
    // Clears what an earlier fill left, so fields not set below are zero.
    record = PROPSHEETPAGEW{};
    record.dwSize = sizeof(record);
    // Without a title the sheet takes the template's caption.
    record.dwFlags = title ? PSP_USETITLE : 0;
    record.hInstance = instance;
    record.pszTemplate = MAKEINTRESOURCEW(templateId);
    // Borrowed, not copied: the caller's title must outlive each use of the record.
    record.pszTitle = title ? title->c_str() : nullptr;
    record.pfnDlgProc = procedure;
    record.lParam = 0;
}

void AcceptNotification(LPARAM notification) {
    const auto* header = reinterpret_cast<const NMHDR*>(notification);
    if (header) SetWindowLongW(header->hwndFrom, DWL_MSGRESULT, 0);
}

// The sheet reads this result only if the dialog procedure then returns TRUE for the notification.
void RefuseApply(HWND dialog) { SetWindowLongW(dialog, DWL_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE); }

UINT NotificationCode(LPARAM notification) {
    const auto* header = reinterpret_cast<const NMHDR*>(notification);
    // The 0 for a null header matches no code that AnswerSheetNotification handles, so it answers
    // FALSE.
    return header ? header->code : 0;
}

// A null port counts as closed. The answer holds for the moment of the read; the port may close
// once the lock is released.
BOOL IsReceiverPortOpen(const kvCSerialPort* port) {
    if (!port) return FALSE;
    return BeaconManager().readerThread.WithCommandLock([port] { return port->IsOpen(); });
}

kvSSiteView ReadCurrentSite() {
    kvCBeaconManager& manager = BeaconManager();
    std::lock_guard<std::recursive_mutex> lock(manager.stateLock);
    const kvCBeaconSite& site = manager.currentSite;
    kvSSiteView view;
    // A null name is skipped, since a std::wstring cannot be assigned from a null pointer; the
    // view's text then stays empty.
    if (site.GetRegion()) view.region = site.GetRegion();
    if (site.GetCountry()) view.country = site.GetCountry();
    if (site.GetBeacon()) view.beacon = site.GetBeacon();
    view.frequency = site.GetFrequency();
    view.mskRate = site.GetMskRate();
    view.stationId = site.GetStationId();
    return view;
}

kvSReceiverView ReadReceiverState() {
    kvCBeaconManager& manager = BeaconManager();
    std::lock_guard<std::recursive_mutex> lock(manager.stateLock);
    // Filled by position, so the order must follow kvSReceiverView; two swapped values of the same
    // type would go unnoticed.
    return kvSReceiverView{manager.frequency, manager.mskRate, manager.signalStrength, manager.signalToNoise,
                           manager.statusStale};
}

int ComboCount(HWND list) { return static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0)); }

int ComboSelection(HWND list) { return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)); }

LPARAM ComboSelectionData(HWND list) {
    int selection = ComboSelection(list);
    if (selection == CB_ERR) return 0;
    LRESULT data = SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(selection), 0);
    // The caller cannot tell a stored 0 from no selection, and stored data of -1, the value of
    // CB_ERR, also reads as 0.
    return data == CB_ERR ? 0 : static_cast<LPARAM>(data);
}

std::wstring ComboSelectedText(HWND list) {
    // Port names and list texts are short; 255 characters is the most a page reads.
    wchar_t text[256] = L"";
    int selection = ComboSelection(list);
    if (selection == CB_ERR) return std::wstring();
    LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(selection), 0);
    // CB_GETLBTEXT takes no buffer size, so the length is checked first. It leaves out the
    // terminator: 255 characters still fit, 256 give an empty text.
    if (length == CB_ERR || length >= static_cast<LRESULT>(std::size(text))) return std::wstring();
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(selection), reinterpret_cast<LPARAM>(text));
    return std::wstring(text);
}

int ComboAdd(HWND list, const wchar_t* text, LPARAM data) {
    int index = static_cast<int>(SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    // A sorted list may put the item anywhere, so the data goes to the index the list returned.
    if (index >= 0) SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
    return index;
}

BOOL IsChecked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetChecked(HWND button, BOOL checked) {
    SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
