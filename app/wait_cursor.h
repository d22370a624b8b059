#pragma once
// Shows the controller's wait cursor for a scope (during a long operation)
// and puts the previous one back at its end, on every path out. Without a
// shell nothing is shown.
#include "app/beacon_manager.h"

class kvCWaitCursor {
public:
    explicit kvCWaitCursor(kvCBeaconManager& manager)
        : shell(manager.shell.get()), previous(shell ? shell->SetCursor(manager.waitCursor) : nullptr) {}
    ~kvCWaitCursor() {
        if (shell) shell->SetCursor(previous);
    }
    kvCWaitCursor(const kvCWaitCursor&) = delete;
    kvCWaitCursor& operator=(const kvCWaitCursor&) = delete;

private:
    kvIBeaconShell* shell;
    HCURSOR previous;
};
