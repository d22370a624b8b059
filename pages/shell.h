#pragma once
// The program's entry point and its one window: an empty main window that
// receives the controller's notifications and owns the sheet of four pages.
#include "platform/window/win_api.h"

// The main window's class.
inline constexpr const wchar_t* kMainWindowClass = L"Korvex Navigation Beacon Class";

// Returns 0 once the sheet has closed (or a first instance already runs),
// -1 when the window class cannot be registered.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand);
ATOM RegisterMainWindowClass(HINSTANCE instance);
// TRUE when the sheet was shown and has closed; FALSE when the controller
// refused to start (another instance runs).
BOOL ShowConfigurationSheet(HINSTANCE instance, LPWSTR commandLine, int showCommand);
LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
