#pragma once
// The controller's shell in the program with windows: texts from the
// string table of the controller's instance, message boxes, the cursor, and
// the controller's notifications posted to its main window, whose
// procedure (shell.cpp) hands them to the pages. It owns the page
// objects: they go when it goes, with the controller.
#include "app/beacon_manager.h"
#include "platform/window/win_api.h"

constexpr UINT WM_SITE_CHANGED = WM_USER;
constexpr UINT WM_STATUS_CHANGED = WM_USER + 1;
// The reader thread closed the receiver's port: its device went away.
constexpr UINT WM_PORT_CLOSED = WM_USER + 2;
// A report went into the history while the History page is shown.
constexpr UINT WM_HISTORY_CHANGED = WM_USER + 3;

class kvCWindowShell final : public kvIBeaconShell {
public:
    explicit kvCWindowShell(kvCBeaconManager& manager) : manager(manager) {}
    ~kvCWindowShell() override;
    kvCWindowShell(const kvCWindowShell&) = delete;
    kvCWindowShell& operator=(const kvCWindowShell&) = delete;

    int LoadText(UINT id, wchar_t* buffer, int capacity) override;
    int ShowMessage(const wchar_t* text, const wchar_t* caption) override;
    HCURSOR SetCursor(HCURSOR cursor) override;
    void SiteChanged() override;
    void StatusChanged() override;
    void PortClosed() override;
    void HistoryChanged() override;
    BOOL CreatePages() override;

private:
    kvCBeaconManager& manager;
};

// Gives the controller a window shell and the wait cursor. On the
// user-interface thread, before Start.
void InstallWindowShell(kvCBeaconManager& manager);

// Deletes the controller's page objects; any of them may be missing.
void DeletePages(kvCBeaconManager& manager);
