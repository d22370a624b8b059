#include <atomic>

#include "platform/window/win_api.h"

namespace {
std::atomic<HCURSOR> currentCursor{const_cast<wchar_t*>(IDC_ARROW)};
std::atomic<kvCursorPresenter> cursorPresenter{nullptr};
}  // namespace

void SetCursorPresenter(kvCursorPresenter presenter) { cursorPresenter = presenter; }

// The system cursors are their own handles.
HCURSOR LoadCursorW(HINSTANCE instance, const wchar_t* name) {
    if (instance) return nullptr;
    if (name != IDC_ARROW && name != IDC_WAIT) return nullptr;
    return const_cast<wchar_t*>(name);
}

HCURSOR GetCursor() { return currentCursor.load(); }

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = currentCursor.exchange(cursor);
    if (kvCursorPresenter presenter = cursorPresenter.load()) presenter(cursor);
    return previous;
}
