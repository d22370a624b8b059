#pragma once
// Windows, messages and the message loop under their classic names. Every
// window belongs to the thread that created it (its user-interface thread);
// PostMessageW works from any thread, everything else is meant for the
// owner and is carried over to it when another thread calls.
#include <cstdint>

#include "platform/kernel/last_error.h"
#include "platform/kernel/win_types.h"

#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef WINAPI
#define WINAPI
#endif
#ifndef APIENTRY
#define APIENTRY
#endif

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using ATOM = WORD;
using LPVOID = void*;
using HICON = void*;
using HBRUSH = void*;
using HMENU = void*;

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

using WNDPROC = LRESULT(CALLBACK*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
using WNDCLASS = WNDCLASSW;

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

constexpr WORD LOWORD(std::uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(MAKELONG(low, high)); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(MAKELONG(low, high)); }

// ---- messages --------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_USER = 0x0400;

// ---- styles ----------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_POPUP = 0x80000000;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// ---- window memory (GetWindowLongW / SetWindowLongW) -------------------------
constexpr int GWL_USERDATA = -21;
constexpr int GWL_STYLE = -16;
constexpr int GWL_ID = -12;
constexpr int DWL_MSGRESULT = 0;  // result of a handled notification
constexpr int DWL_USER = 8;

// ShowWindow commands (every window is shown; kept for callers that ask).
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// Errors that GetLastError reports for window calls.
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// ---- classes and windows ---------------------------------------------------
// Class names compare without regard to case. 0 when the name is taken or the
// class has no name or procedure.
ATOM RegisterClassW(const WNDCLASSW* windowClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// Sends WM_CREATE (lParam: a CREATESTRUCTW); a procedure that answers -1
// refuses the window. The new window belongs to the calling thread.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
// WM_DESTROY to the window, then to its children; the handle is dead afterwards
// and is never given to another window. Only the owner thread may destroy.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetParent(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);

// WM_CLOSE destroys the window, WM_SETTEXT/WM_GETTEXT/WM_GETTEXTLENGTH keep
// its text; everything else answers 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Calls the window's procedure and returns its answer; 0 for no window. From
// a thread that does not own the window, the call waits until the owner runs
// it from one of its message loops.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

BOOL SetWindowTextW(HWND window, LPCWSTR text);
// Copies at most capacity - 1 characters and terminates; returns the count.
int GetWindowTextW(HWND window, LPWSTR buffer, int capacity);
int GetWindowTextLengthW(HWND window);

// Returns nonzero when the window was disabled before the call.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);

LONG GetWindowLongW(HWND window, int index);
// Returns the previous value.
LONG SetWindowLongW(HWND window, int index, LONG value);

// ---- the message queue -------------------------------------------------------
// Posts to the queue of the window's thread, from any thread; FALSE for no
// window (or a window whose thread has ended). A null window posts to the
// calling thread's own queue.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the calling thread's loops to end: GetMessageW answers WM_QUIT (and 0)
// once every message posted before has been taken; modal loops (the sheet,
// message boxes) end at once and leave the request for the loop outside.
void PostQuitMessage(int exitCode);

// Waits for the next posted message of the calling thread and returns TRUE, or
// 0 with WM_QUIT (wParam = exit code). Calls carried over from other threads
// run inside it. The filter arguments are accepted and not applied.
BOOL GetMessageW(MSG* message, HWND window, UINT firstMessage, UINT lastMessage);
BOOL TranslateMessage(const MSG* message);
// Calls the procedure of the message's window; 0 when the window is gone.
LRESULT DispatchMessageW(const MSG* message);
