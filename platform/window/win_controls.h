#pragma once
// Dialogs and the controls of their templates: buttons, check boxes, radio
// buttons, static texts, group boxes, drop-down lists and bitmaps.
#include "platform/window/win_resources.h"
#include "platform/window/win_window.h"

// A dialog procedure answers TRUE for a message it handled. For a handled
// WM_NOTIFY the sender reads the dialog result (DWL_MSGRESULT).
using DLGPROC = BOOL(CALLBACK*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Header of every WM_NOTIFY (lParam points to it; wParam is idFrom).
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

// ---- buttons -----------------------------------------------------------------
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
constexpr DWORD BS_MULTILINE = 0x2000;

constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;  // sets this button only, notifies nothing
constexpr UINT BM_CLICK = 0x00F5;     // as if the user clicked it

constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

constexpr WORD BN_CLICKED = 0;

// ---- static texts and bitmaps ------------------------------------------------
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_BITMAP = 0x000E;

// ---- drop-down lists -----------------------------------------------------------
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_SORT = 0x0100;  // items kept in order, letter case ignored

constexpr UINT CB_ADDSTRING = 0x0143;        // lParam text; index of the new item
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;        // CB_ERR when nothing is selected
constexpr UINT CB_GETLBTEXT = 0x0148;        // wParam index, lParam buffer of CB_GETLBTEXTLEN + 1
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;        // wParam index; -1 clears (and answers CB_ERR)
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
// wParam: the index after which to start (-1: from the top), wrapping round;
// lParam: the text, matched whole without regard to case.
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;

constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;

constexpr WORD CBN_SELCHANGE = 1;

// ---- dialogs ---------------------------------------------------------------------
// Builds a dialog from template name (MAKEINTRESOURCEW(id)) of the instance's
// module, its controls in template order, and sends WM_INITDIALOG (lParam:
// parameter). Stays until DestroyWindow. nullptr when the template is missing.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC procedure,
                        LPARAM parameter);

// The first child of the dialog with the id; nullptr when there is none.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
