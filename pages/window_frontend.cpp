/*
 * Gives the controller its texts, message boxes, cursor and change notifications through the
 * Windows API. Notifications are posted to the main window, so the pages redraw on that window's
 * thread.
 */
#include "pages/window_frontend.h"

#include "pages/config_page.h"
#include "pages/status_page.h"
#include "pages/tune_page.h"

kvCWindowFrontend::~kvCWindowFrontend() { DeletePages(manager); }

int kvCWindowFrontend::LoadText(UINT id, wchar_t* buffer, int capacity) {
    return LoadStringW(manager.instance, id, buffer, capacity);
}

int kvCWindowFrontend::ShowMessage(const wchar_t* text, const wchar_t* caption) {
    return MessageBoxW(nullptr, text, caption, MB_OK);
}

HCURSOR kvCWindowFrontend::SetCursor(HCURSOR cursor) { return ::SetCursor(cursor); }

// Posting returns without waiting for the redraw. Before the main window exists the notification
// is dropped.
void kvCWindowFrontend::SiteChanged() {
    if (manager.mainWindow) PostMessageW(manager.mainWindow, WM_SITE_CHANGED, 0, 0);
}

void kvCWindowFrontend::StatusChanged() {
    if (manager.mainWindow) PostMessageW(manager.mainWindow, WM_STATUS_CHANGED, 0, 0);
}

void InstallWindowFrontend(kvCBeaconManager& manager) {
    manager.waitCursor = LoadCursorW(nullptr, IDC_WAIT);
    manager.frontend = std::make_unique<kvCWindowFrontend>(manager);
}

// Clearing each pointer after its delete lets this run again without effect, since deleting null
// does nothing.
void DeletePages(kvCBeaconManager& manager) {
    delete manager.tunePage;
    manager.tunePage = nullptr;
    delete manager.statusPage;
    manager.statusPage = nullptr;
    delete manager.configPage;
    manager.configPage = nullptr;
}
