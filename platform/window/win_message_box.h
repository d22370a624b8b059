#pragma once
// Message boxes and cursors.
#include "platform/window/win_window.h"

constexpr UINT MB_OK = 0x0000;
constexpr int IDOK = 1;

// Modal with one OK button: returns IDOK when the user closed it, 0 when a
// quit request ended it. Posted messages keep being dispatched while it is up.
// With a frontend (frontend.h) the frontend shows it; without one, the text
// goes to the debug output and the box answers IDOK at once.
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

inline const wchar_t* const IDC_ARROW = reinterpret_cast<const wchar_t*>(32512);
inline const wchar_t* const IDC_WAIT = reinterpret_cast<const wchar_t*>(32514);

// The system cursors (instance nullptr) are their own handles.
HCURSOR LoadCursorW(HINSTANCE instance, const wchar_t* name);
HCURSOR GetCursor();
// Shows the cursor at once (the frontend is told before this returns) and
// returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);

// Simple hooks for code that runs without a frontend (tests of one page, for
// instance). A presenter set here takes the place of the frontend's box or
// cursor display; nullptr removes it.
using kvMessageBoxPresenter = int (*)(const wchar_t* text, const wchar_t* caption, UINT type);
void SetMessageBoxPresenter(kvMessageBoxPresenter presenter);
