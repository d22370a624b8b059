/*
 * Finds a module's string by number with a linear search, the first match winning, and copies it
 * cut to the buffer.
 */
#include <algorithm>
#include <cwchar>

#include "platform/window/win_api.h"

int LoadStringW(HINSTANCE instance, UINT id, wchar_t* buffer, int capacity) {
    auto* module = static_cast<const kvSResourceModule*>(instance);
    if (!module || !buffer || capacity <= 0) return 0;
    for (std::size_t i = 0; i < module->stringCount; ++i) {
        const kvSStringResource& entry = module->strings[i];
        if (entry.id != id) continue;
        // With capacity 1 the length is 0: only the terminator is written.
        std::size_t length = std::min(std::wcslen(entry.text), static_cast<std::size_t>(capacity - 1));
        std::wmemcpy(buffer, entry.text, length);
        buffer[length] = L'\0';
        return static_cast<int>(length);
    }
    return 0;
}
