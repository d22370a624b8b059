#pragma once
// Shows the controller's wait cursor for a scope (during a long operation)
// and puts the previous one back at its end, on every path out. Without a
// frontend nothing is shown.
#include "app/beacon_manager.h"

class kvCWaitCursor {
public:
    explicit kvCWaitCursor(kvCBeaconManager& manager)
        : frontend(manager.frontend.get()), previous(frontend ? frontend->SetCursor(manager.waitCursor) : nullptr) {}
    ~kvCWaitCursor() {
        if (frontend) frontend->SetCursor(previous);
    }
    kvCWaitCursor(const kvCWaitCursor&) = delete;
    kvCWaitCursor& operator=(const kvCWaitCursor&) = delete;

private:
    kvIBeaconFrontend* frontend;
    HCURSOR previous;
};
