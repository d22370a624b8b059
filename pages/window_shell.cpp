/*
 * Links the controller to the window system and manages the four pages. InstallWindowShell hands
 * the shell to the controller, CreatePages builds the pages, and the destructor deletes them.
 * Changes reach the pages as messages posted to the main window, whose procedure calls them on its
 * own thread.
 */
#include "pages/window_shell.h"

#include <new>

#include "pages/config_page.h"
#include "pages/history_page.h"
#include "pages/port_return.h"
#include "pages/status_page.h"
#include "pages/tune_page.h"

kvCWindowShell::~kvCWindowShell() { DeletePages(manager); }

int kvCWindowShell::LoadText(UINT id, wchar_t* buffer, int capacity) {
    return LoadStringW(manager.instance, id, buffer, capacity);
}

int kvCWindowShell::ShowMessage(const wchar_t* text, const wchar_t* caption) {
    kvCShownMessageBox shown;  // a lost port is not reopened under it
    return MessageBoxW(nullptr, text, caption, MB_OK);
}

HCURSOR kvCWindowShell::SetCursor(HCURSOR cursor) { return ::SetCursor(cursor); }

void kvCWindowShell::SiteChanged() {
    if (manager.mainWindow) PostMessageW(manager.mainWindow, WM_SITE_CHANGED, 0, 0);
}

void kvCWindowShell::StatusChanged() {
    if (manager.mainWindow) PostMessageW(manager.mainWindow, WM_STATUS_CHANGED, 0, 0);
}

// MainWndProc passes this message to the Configuration page first and then to the Status page.
void kvCWindowShell::PortClosed() {
    if (manager.mainWindow) PostMessageW(manager.mainWindow, WM_PORT_CLOSED, 0, 0);
}

void kvCWindowShell::HistoryChanged() {
    if (manager.mainWindow) PostMessageW(manager.mainWindow, WM_HISTORY_CHANGED, 0, 0);
}

// All four pages exist afterwards or none does. A failed allocation yields null here, and
// DeletePages then removes the pages that were created, as deleting null does nothing.
BOOL kvCWindowShell::CreatePages() {
    manager.configPage = new (std::nothrow) kvCConfigPage(manager.instance);
    manager.tunePage = new (std::nothrow) kvCTunePage(manager.instance);
    manager.statusPage = new (std::nothrow) kvCStatusPage(manager.instance);
    manager.historyPage = new (std::nothrow) kvCHistoryPage(manager.instance);
    if (manager.configPage && manager.tunePage && manager.statusPage && manager.historyPage) return TRUE;
    DeletePages(manager);
    return FALSE;
}

void InstallWindowShell(kvCBeaconManager& manager) {
    // Set at installation because ShowConfigurationSheet puts up the wait cursor before it calls
    // Initialize.
    manager.waitCursor = LoadCursorW(nullptr, IDC_WAIT);
    manager.shell = std::make_unique<kvCWindowShell>(manager);
}

void DeletePages(kvCBeaconManager& manager) {
    delete manager.tunePage;
    manager.tunePage = nullptr;
    delete manager.statusPage;
    manager.statusPage = nullptr;
    delete manager.configPage;
    manager.configPage = nullptr;
    delete manager.historyPage;
    manager.historyPage = nullptr;
}
