#include "app/user_text.h"

#include "app/beacon_manager.h"

const wchar_t* LoadUserText(UINT id, const wchar_t* builtIn) {
    kvCBeaconManager& manager = BeaconManager();
    if (manager.textBuffer && LoadStringW(manager.instance, id, manager.textBuffer, manager.textBufferSize) != 0)
        return manager.textBuffer;
    return builtIn;
}

int ShowUserMessage(const wchar_t* text) {
    const wchar_t* caption = BeaconManager().caption;
    return MessageBoxW(nullptr, text, caption ? caption : L"", MB_OK);
}
