/*
 * Both functions fetch the controller through BeaconManager() on each call and keep nothing
 * themselves.
 */
#include "app/user_text.h"

#include "app/beacon_manager.h"

const wchar_t* LoadUserText(UINT id, const wchar_t* builtIn) {
    kvCBeaconManager& manager = BeaconManager();
    return manager.LoadText(id) != 0 ? manager.textBuffer : builtIn;
}

int ShowUserMessage(const wchar_t* text) {
    kvCBeaconManager& manager = BeaconManager();
    if (!manager.shell) return 0;
    // A null caption becomes an empty string.
    return manager.shell->ShowMessage(text, manager.caption ? manager.caption : L"");
}
