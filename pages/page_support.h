#pragma once
// Pieces the pages share: the page record and title, the answer to a
// sheet notification, small drop-down list and button operations, and safe
// reads of the controller's state that worker threads also touch.
#include <optional>
#include <string>

#include "platform/window/win_api.h"
#include "receiver/beacon_band.h"
#include "serial/serial_port.h"

// The page's own copy of its title string, or none when it cannot be loaded.
std::optional<std::wstring> LoadPageTitle(UINT id);

// Fills a page record: own size, the title (when there is one), the module,
// the dialog template, no icon, the dialog procedure and parameter 0.
void FillPageRecord(PROPSHEETPAGEW& record, HINSTANCE instance, UINT templateId,
                    const std::optional<std::wstring>& title, DLGPROC procedure);

// Answers a page notification: result 0 (accept, no error) to its sender.
void AcceptNotification(LPARAM notification);

// Answers PSN_APPLY with a refusal: the sheet stays open on this page and
// the pages after it are not told.
void RefuseApply(HWND dialog);

// The notification code of a WM_NOTIFY.
UINT NotificationCode(LPARAM notification);

// A page's dialog procedure reaches its page object through the controller;
// before the object exists, or after it is gone, the message is not handled.
template <typename Page>
BOOL ForwardToPage(Page* page, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return page ? page->HandleMessage(dialog, message, wParam, lParam) : FALSE;
}

// How the Tune and Status pages answer the sheet: activation runs
// onActivate, OK and Cancel end the message loop; each is accepted. FALSE
// for any other notification.
template <typename Activate>
BOOL AnswerSheetNotification(LPARAM notification, Activate onActivate) {
    switch (NotificationCode(notification)) {
    case PSN_SETACTIVE:
        onActivate();
        break;
    case PSN_APPLY:
    case PSN_RESET:
        PostQuitMessage(0);
        break;
    default:
        return FALSE;
    }
    AcceptNotification(notification);
    return TRUE;
}

// The receiver's port as the reader thread sees it: read under its command
// lock, since a failed write on a worker thread may close the port.
BOOL IsReceiverPortOpen(const kvCSerialPort* port);

// The current site and receiver state, copied under the controller's state
// lock so the status thread cannot replace them halfway through a read.
struct kvSSiteView {
    std::wstring region;
    std::wstring country;
    std::wstring beacon;
    double frequency = 0.0;
    BYTE mskRate = 0;
    WORD stationId = 0;
};
kvSSiteView ReadCurrentSite();

struct kvSReceiverView {
    double frequency = 0.0;
    LONG mskRate = 0;
    LONG signalStrength = 0;
    LONG signalToNoise = 0;
    BOOL stale = FALSE;  // no signal-status sentence for a while
};
kvSReceiverView ReadReceiverState();

// Drop-down lists and buttons.
int ComboCount(HWND list);
int ComboSelection(HWND list);  // CB_ERR when nothing is selected
LPARAM ComboSelectionData(HWND list);  // 0 when nothing is selected
std::wstring ComboSelectedText(HWND list);  // empty when nothing is selected
int ComboAdd(HWND list, const wchar_t* text, LPARAM data);  // index, or negative when refused
BOOL IsChecked(HWND button);
void SetChecked(HWND button, BOOL checked);
