// The cursor: one for the process, shown by the frontend the moment it is set.
#include <atomic>

#include "platform/kernel/busy_tick.h"
#include "platform/window/frontend.h"

namespace {

std::atomic<HCURSOR> currentCursor{const_cast<wchar_t*>(IDC_ARROW)};

void TickFrontend() {
    if (kvIWindowFrontend* frontend = kvGetWindowFrontend()) frontend->BusyTick();
}

}  // namespace

HCURSOR LoadCursorW(HINSTANCE instance, const wchar_t* name) {
    if (instance) return nullptr;
    if (name != IDC_ARROW && name != IDC_WAIT) return nullptr;
    return const_cast<wchar_t*>(name);
}

HCURSOR GetCursor() { return currentCursor.load(); }

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = currentCursor.exchange(cursor);
    // The thread that shows the wait cursor is the one about to block; its
    // waits keep the frontend ticking until the cursor goes back.
    kvSetThreadBusyTick(cursor == IDC_WAIT ? &TickFrontend : nullptr);
    if (kvIWindowFrontend* frontend = kvGetWindowFrontend())
        frontend->CursorChanged(cursor);
    return previous;
}
