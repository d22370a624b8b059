#pragma once
// The modal property sheet: pages on tabs, OK and Cancel, no Apply button.
#include "platform/window/win_controls.h"

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT(CALLBACK*)(HWND window, UINT message, PROPSHEETPAGEW* page);
using PFNPROPSHEETCALLBACK = int(CALLBACK*)(HWND window, UINT message, LPARAM lParam);

constexpr DWORD PSP_DEFAULT = 0x0000;
constexpr DWORD PSP_USETITLE = 0x0008;

// One page: its dialog template and procedure. The sheet keeps a copy.
struct PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    union {
        LPCWSTR pszTemplate;  // MAKEINTRESOURCEW(template id)
        const void* pResource;
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle;  // the tab's text with PSP_USETITLE; else the template's caption
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;  // not called
    UINT* pcRefParent;
};
using PROPSHEETPAGE = PROPSHEETPAGEW;
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;

constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;  // ppsp is an array of page records
constexpr DWORD PSH_NOAPPLYNOW = 0x0080;     // no Apply button (there never is one)

struct PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption;  // text, or MAKEINTRESOURCEW(string id) of hInstance
    UINT nPages;
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;
    };
    union {
        LPCPROPSHEETPAGEW ppsp;
        void* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;  // not called
};
using PROPSHEETHEADER = PROPSHEETHEADERW;

// WM_NOTIFY codes a page receives; NMHDR.hwndFrom is the sheet.
constexpr UINT PSN_FIRST = 0U - 200U;
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;  // the page is shown (also right after WM_INITDIALOG)
constexpr UINT PSN_APPLY = PSN_FIRST - 2;      // OK: to every page whose dialog exists
constexpr UINT PSN_RESET = PSN_FIRST - 3;      // Cancel: to every page whose dialog exists

constexpr LRESULT PSNRET_NOERROR = 0;
// A page's answer to PSN_APPLY that keeps the sheet open; the pages after it
// are not told. INVALID makes the refusing page the active one,
// INVALID_NOCHANGEPAGE leaves the active page as it is.
constexpr LRESULT PSNRET_INVALID = 1;
constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

// What a page's WM_NOTIFY lParam points to.
struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
};

// Runs the sheet modally on the calling thread, keeping posted messages
// dispatched, on page nStartPage. A page's dialog is built the first time it
// is shown (WM_INITDIALOG, then PSN_SETACTIVE); every later switch sends
// PSN_SETACTIVE. OK sends PSN_APPLY, Cancel (or a quit request) PSN_RESET to
// every page whose dialog exists, in page order (a page that refuses the
// apply keeps the sheet open and ends the round); then the dialogs are
// destroyed and the call returns: 1 after OK, 0 after Cancel, -1 when the
// header is unusable (no pages, a missing template, a sheet already shown).
INT_PTR PropertySheetW(const PROPSHEETHEADERW* header);
