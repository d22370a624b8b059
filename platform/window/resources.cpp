// Looking up the resources of a module: strings, dialog templates, bitmaps.
#include <algorithm>
#include <cwchar>

#include "platform/window/win_resources.h"

namespace {
// An instance handle here is the address of the module's resource table; null stays null, and each
// lookup tests for it.
const kvSResourceModule* Module(HINSTANCE instance) { return static_cast<const kvSResourceModule*>(instance); }
}  // namespace

// Returns the characters copied without the terminator. 0 means a missing id, an empty text or
// unusable arguments, and on a missing id the buffer is left untouched.
int LoadStringW(HINSTANCE instance, UINT id, wchar_t* buffer, int capacity) {
    const kvSResourceModule* module = Module(instance);
    if (!module || !buffer || capacity <= 0) return 0;
    for (std::size_t i = 0; i < module->stringCount; ++i) {
        const kvSStringResource& entry = module->strings[i];
        if (entry.id != id) continue;
        // Leaves room for the terminator: capacity 4 and "Cancel" give min(6, 3) = 3, so "Can" is
        // stored.
        std::size_t length = std::min(std::wcslen(entry.text), static_cast<std::size_t>(capacity - 1));
        std::wmemcpy(buffer, entry.text, length);
        buffer[length] = L'\0';
        return static_cast<int>(length);
    }
    return 0;
}

const kvSDialogTemplate* FindDialogTemplate(HINSTANCE instance, LPCWSTR name) {
    const kvSResourceModule* module = Module(instance);
    // Templates are named by number only.
    if (!module || !IS_INTRESOURCE(name)) return nullptr;
    // The number is carried in the pointer value itself, so the name must not be dereferenced.
    auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    for (std::size_t i = 0; i < module->dialogCount; ++i)
        if (module->dialogs[i] && module->dialogs[i]->id == id) return module->dialogs[i];
    return nullptr;
}

// The result points into the module's own table, not to a copy.
const kvSBitmapResource* FindBitmapResource(HINSTANCE instance, UINT id) {
    const kvSResourceModule* module = Module(instance);
    if (!module) return nullptr;
    for (std::size_t i = 0; i < module->bitmapCount; ++i)
        if (module->bitmaps[i].id == id) return &module->bitmaps[i];
    return nullptr;
}
