// Start-up: the entry point registers the main window's class, creates the
// empty main window, initialises the controller (one instance per prefix,
// guarded by a named mutex that the running instance holds until it ends),
// runs the sheet of four pages modally and then the message loop until the
// pages' quit request. The main window's procedure hands the controller's two
// notifications to the pages, so every page refresh runs on this thread.
#include "pages/shell.h"

#include <iterator>

#include "app/beacon_manager.h"
#include "app/user_text.h"
#include "app/wait_cursor.h"
#include "pages/config_page.h"
#include "pages/history_page.h"
#include "pages/status_page.h"
#include "pages/tune_page.h"
#include "pages/window_shell.h"
#include "res/resource_ids.h"

namespace {

// The Windows CE property-sheet flag, kept beside the standard ones.
constexpr DWORD kWindowsCeSheetFlag = 0x2000;

}  // namespace

ATOM RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSW windowClass{};
    windowClass.style = 0;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kMainWindowClass;
    return RegisterClassW(&windowClass);
}

BOOL ShowConfigurationSheet(HINSTANCE instance, LPWSTR, int) {
    kvCBeaconManager& manager = BeaconManager();
    if (!manager.shell) InstallWindowShell(manager);
    {
        // The wait cursor stays up through the whole start-up: the catalogue
        // and the settings are read by Initialize.
        kvCWaitCursor busy(manager);
        const wchar_t* title = LoadUserText(IDS_WINDOW_TITLE, L"Terrabel Beacon Configuration");
        HWND window = CreateWindowExW(0, kMainWindowClass, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
        if (!manager.Initialize(instance, window)) {
            PostQuitMessage(0);
            return FALSE;
        }
    }
    PROPSHEETPAGEW pages[] = {manager.configPage->page, manager.tunePage->page, manager.statusPage->page,
                              manager.historyPage->page};
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | kWindowsCeSheetFlag;
    header.hwndParent = manager.mainWindow;
    header.hInstance = instance;
    header.pszCaption = manager.caption;
    header.nPages = static_cast<UINT>(std::size(pages));
    header.nStartPage = 0;
    header.ppsp = pages;
    PropertySheetW(&header);
    return TRUE;
}

LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    kvCBeaconManager& manager = BeaconManager();
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        // The window lives as long as the program; only the sheet ends it.
        return 0;
    case WM_SITE_CHANGED:
        if (manager.statusPage) manager.statusPage->OnSiteChanged(wParam, lParam);
        if (manager.tunePage) manager.tunePage->OnSiteChanged(wParam, lParam);
        return 0;
    case WM_STATUS_CHANGED:
        if (manager.statusPage) manager.statusPage->OnStatusChanged(wParam, lParam);
        return 0;
    case WM_HISTORY_CHANGED:
        if (manager.historyPage) manager.historyPage->OnHistoryChanged(wParam, lParam);
        return 0;
    case WM_PORT_CLOSED:
        if (manager.configPage) manager.configPage->OnPortClosed(wParam, lParam);
        if (manager.statusPage) manager.statusPage->OnStatusChanged(wParam, lParam);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand) {
    if (RegisterMainWindowClass(instance) == 0) return -1;
    ShowConfigurationSheet(instance, commandLine, showCommand);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
