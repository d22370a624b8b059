#pragma once
// Window, message and resource operations that the logic calls. The model
// behind them (queue, windows, dialogs, sheet) lives beside this file; this
// header is the part every logic folder may use.
#include <cstdint>

#include "platform/kernel/win_types.h"

struct kvSWindow;
using HWND = kvSWindow*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HCURSOR = void*;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_USER = 0x0400;

// Posts to the window's queue from any thread; FALSE for no window.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// ---- resources -----------------------------------------------------------
// A module instance is a resource module: the string table, dialog templates
// and bitmaps of one program (res/ builds the program's own).
struct kvSStringResource {
    UINT id;
    const wchar_t* text;
};
struct kvSDialogTemplate;
struct kvSBitmapResource {
    UINT id;
    const wchar_t* text;  // a bitmap is shown as a short strip of text
};
struct kvSResourceModule {
    const kvSStringResource* strings;
    std::size_t stringCount;
    const kvSDialogTemplate* const* dialogs;
    std::size_t dialogCount;
    const kvSBitmapResource* bitmaps;
    std::size_t bitmapCount;
};

// Copies string id of the module (a kvSResourceModule*) into buffer, cut to
// capacity - 1 characters and terminated. Returns the characters copied, 0
// when the string or module does not exist or capacity is 0.
int LoadStringW(HINSTANCE instance, UINT id, wchar_t* buffer, int capacity);

// ---- message boxes -------------------------------------------------------
constexpr UINT MB_OK = 0x0000;
constexpr int IDOK = 1;

// Modal: returns when the user closed the box (IDOK). Posted messages keep
// being dispatched while it is up.
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

// ---- cursors -------------------------------------------------------------
inline const wchar_t* const IDC_ARROW = reinterpret_cast<const wchar_t*>(32512);
inline const wchar_t* const IDC_WAIT = reinterpret_cast<const wchar_t*>(32514);

HCURSOR LoadCursorW(HINSTANCE instance, const wchar_t* name);
HCURSOR GetCursor();
// Shows the cursor at once (a frontend redraws before returning) and returns
// the previous one.
HCURSOR SetCursor(HCURSOR cursor);

// ---- frontends ---------------------------------------------------------
// A frontend (the terminal UI, the headless test driver) shows message boxes
// and the wait cursor its own way. Without one, a message box is written to
// the debug output and answered with IDOK at once.
using kvMessageBoxPresenter = int (*)(const wchar_t* text, const wchar_t* caption, UINT type);
using kvCursorPresenter = void (*)(HCURSOR cursor);
void SetMessageBoxPresenter(kvMessageBoxPresenter presenter);
void SetCursorPresenter(kvCursorPresenter presenter);
