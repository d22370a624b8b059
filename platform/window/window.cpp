// Windows: making, finding and destroying them, their procedures and the
// state every window has (text, enabled, window memory).
#include <algorithm>
#include <cwchar>

#include "platform/window/controls.h"
#include "platform/window/window_classes.h"
#include "platform/window/window_model.h"

// The window shares ownership of its thread's state, so window->thread stays valid even after that
// thread has ended. The handle is registered last, when the fields set here are already filled in;
// from then on the window has to go through DestroyTree, which closes the handle.
std::shared_ptr<kvCWindow> kvNewWindow(kvEControlKind kind, WNDPROC procedure, HWND parent) {
    auto window = std::make_shared<kvCWindow>();
    window->thread = kvCUiThread::CurrentShared();
    window->kind = kind;
    window->procedure = procedure;
    window->parent = parent;
    window->handle = reinterpret_cast<HWND>(RegisterHandle(window));
    return window;
}

// The returned pointer keeps the object alive while the caller uses it, even if a procedure
// destroys the window meanwhile. A null handle gives nullptr.
std::shared_ptr<kvCWindow> kvFindWindow(HWND handle) {
    if (!handle) return nullptr;
    return LookupHandleAs<kvCWindow>(reinterpret_cast<HANDLE>(handle));
}

// Runs the procedure directly on the calling thread; carrying a call over to the owner is left to
// kvWithWindow. A window without a procedure answers 0.
LRESULT kvCallProcedure(kvCWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window.procedure) return 0;
    return window.procedure(window.handle, message, wParam, lParam);
}

namespace {

// Children are kept in the order they were added. The change goes through kvWithWindow because the
// parent may belong to another thread.
void AddChild(HWND parent, HWND child) {
    kvWithWindow(parent, false, [child](kvCWindow& window) {
        window.children.push_back(child);
        return true;
    });
}

// The flag is set before WM_DESTROY goes out, so a procedure that calls DestroyWindow on the same
// window again returns here at once instead of recursing. The window hears WM_DESTROY before its
// children do, while their handles still work.
void DestroyTree(const std::shared_ptr<kvCWindow>& window) {
    if (window->destroyed) return;
    window->destroyed = true;
    kvCallProcedure(*window, WM_DESTROY, 0, 0);
    // Walks a copy, because each child erases itself from window->children during its own
    // DestroyTree and would invalidate the iteration.
    for (HWND child : std::vector<HWND>(window->children))
        if (std::shared_ptr<kvCWindow> found = kvFindWindow(child)) DestroyTree(found);
    window->children.clear();
    // The parent's lists are touched only when the parent belongs to this thread. Clearing the
    // focus keeps it from naming a dead handle.
    if (std::shared_ptr<kvCWindow> parent = kvFindWindow(window->parent); parent && parent->thread->IsCurrent()) {
        std::erase(parent->children, window->handle);
        if (parent->focus == window->handle) parent->focus = nullptr;
    }
    // Closed last, so that the handle can still be looked up while WM_DESTROY is handled here and
    // in the children.
    CloseHandle(reinterpret_cast<HANDLE>(window->handle));
}

}  // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
    WNDPROC procedure = kvFindClassProcedure(className);
    if (!procedure) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (parent && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // CW_USEDEFAULT counts as 0 before the edges are added up: x CW_USEDEFAULT with width 300
    // gives left 0 and right 300.
    auto orDefault = [](int value) { return value == CW_USEDEFAULT ? 0 : value; };
    std::shared_ptr<kvCWindow> window = kvNewWindow(kvEControlKind::None, procedure, parent);
    window->style = style;
    window->instance = instance;
    window->text = windowName ? windowName : L"";
    window->rect = RECT{orDefault(x), orDefault(y), orDefault(x) + orDefault(width), orDefault(y) + orDefault(height)};
    // Only a WS_CHILD window joins the parent's children and is destroyed with it; any other
    // window just remembers the parent's handle. Joining comes before WM_CREATE, so the parent
    // already lists the child when its procedure first runs.
    if (parent && (style & WS_CHILD)) AddChild(parent, window->handle);

    // Carries the caller's own values, CW_USEDEFAULT included. It lives on this stack frame, so a
    // procedure must not keep the pointer after WM_CREATE.
    CREATESTRUCTW creation{parameter, instance, menu, parent, height, width, y, x,
                           static_cast<LONG>(style), windowName, className, exStyle};
    // A refused window is already registered and perhaps listed in its parent, so it is taken down
    // the full way and its procedure still receives WM_DESTROY.
    if (kvCallProcedure(*window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&creation)) == -1) {
        DestroyTree(window);
        return nullptr;
    }
    kvNotifyModelChanged();
    return window->handle;
}

BOOL DestroyWindow(HWND handle) {
    std::shared_ptr<kvCWindow> window = kvFindWindow(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Unlike most calls here, this one is refused on a foreign thread rather than carried over to
    // the owner.
    if (!window->thread->IsCurrent()) {
        SetLastError(ERROR_ACCESS_DENIED);  // as on the original: only the owner destroys
        return FALSE;
    }
    DestroyTree(window);
    kvNotifyModelChanged();
    return TRUE;
}

BOOL IsWindow(HWND handle) { return kvFindWindow(handle) ? TRUE : FALSE; }

// A parent that has been destroyed since is reported as nullptr, not as a dead handle.
HWND GetParent(HWND handle) {
    return kvWithWindow(handle, HWND{nullptr},
                        [](kvCWindow& window) { return IsWindow(window.parent) ? window.parent : nullptr; });
}

// Returns whether the window was visible before. Every command except SW_HIDE sets WS_VISIBLE.
BOOL ShowWindow(HWND handle, int command) {
    return kvWithWindow(handle, FALSE, [command](kvCWindow& window) {
        BOOL wasVisible = (window.style & WS_VISIBLE) ? TRUE : FALSE;
        if (command == SW_HIDE)
            window.style &= ~WS_VISIBLE;
        else
            window.style |= WS_VISIBLE;
        return wasVisible;
    });
}

// Paints nothing; the answer only tells whether the window exists.
BOOL UpdateWindow(HWND handle) { return IsWindow(handle); }

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    case WM_SETTEXT:
        return kvWithWindow(handle, LRESULT{FALSE}, [lParam](kvCWindow& window) {
            const wchar_t* text = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            // The same text again changes nothing on screen: no redraw.
            if (window.text == text) return LRESULT{TRUE};
            window.text = text;
            kvNotifyModelChanged();
            return LRESULT{TRUE};
        });
    case WM_GETTEXT:
        return kvWithWindow(handle, LRESULT{0}, [wParam, lParam](kvCWindow& window) {
            auto* buffer = reinterpret_cast<wchar_t*>(lParam);
            // The capacity in wParam includes the terminator: with 4, the text "Hello" copies
            // "Hel" and returns 3. Zero must be turned away first, since wParam is unsigned and
            // wParam - 1 would wrap to a huge count.
            if (!buffer || wParam == 0) return LRESULT{0};
            std::size_t count = std::min<std::size_t>(window.text.size(), wParam - 1);
            std::wmemcpy(buffer, window.text.data(), count);
            buffer[count] = L'\0';
            return static_cast<LRESULT>(count);
        });
    case WM_GETTEXTLENGTH:
        return kvWithWindow(handle, LRESULT{0},
                            [](kvCWindow& window) { return static_cast<LRESULT>(window.text.size()); });
    default:
        return 0;
    }
}

// The lambda refers to this call's arguments, and lParam often points into the caller's memory;
// both hold because the call returns only after the owner has run the procedure.
LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return kvWithWindow(handle, LRESULT{0},
                        [&](kvCWindow& window) { return kvCallProcedure(window, message, wParam, lParam); });
}

// Goes through the window's procedure rather than setting the text directly, so a procedure can
// handle WM_SETTEXT itself.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    // Leaves an empty string when the window is gone or its procedure does not answer WM_GETTEXT.
    buffer[0] = L'\0';
    return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window) { return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)); }

BOOL EnableWindow(HWND handle, BOOL enable) {
    return kvWithWindow(handle, FALSE, [enable](kvCWindow& window) {
        // Taken before the change: disabling an enabled window returns FALSE, enabling it again
        // returns TRUE. Asking for the state it already has triggers no notification.
        BOOL wasDisabled = window.enabled ? FALSE : TRUE;
        bool now = enable != FALSE;
        if (window.enabled != now) {
            window.enabled = now;
            kvControlEnabledChanged(window);
            kvNotifyModelChanged();
        }
        return wasDisabled;
    });
}

BOOL IsWindowEnabled(HWND handle) {
    return kvWithWindow(handle, FALSE, [](kvCWindow& window) { return window.enabled ? TRUE : FALSE; });
}

namespace {
// Points into the window itself, so the result is valid only while the window is held. GWL_STYLE
// and GWL_ID are not slots here; callers test for them first.
LONG* WindowLong(kvCWindow& window, int index) {
    switch (index) {
    case GWL_USERDATA: return &window.userData;
    case DWL_MSGRESULT: return &window.messageResult;
    case DWL_USER: return &window.dialogUser;
    default: return nullptr;
    }
}
}  // namespace

LONG GetWindowLongW(HWND handle, int index) {
    return kvWithWindow(handle, LONG{0}, [index](kvCWindow& window) {
        if (index == GWL_STYLE) return static_cast<LONG>(window.style);
        if (index == GWL_ID) return static_cast<LONG>(window.id);
        LONG* slot = WindowLong(window, index);
        if (!slot) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return LONG{0};
        }
        return *slot;
    });
}

LONG SetWindowLongW(HWND handle, int index, LONG value) {
    return kvWithWindow(handle, LONG{0}, [index, value](kvCWindow& window) {
        LONG previous = 0;
        // The value replaces the whole style word, so a caller changing one bit has to read the
        // style first. WS_DISABLED set this way does not touch window.enabled, which EnableWindow
        // keeps separately.
        if (index == GWL_STYLE) {
            previous = static_cast<LONG>(window.style);
            window.style = static_cast<DWORD>(value);
            kvNotifyModelChanged();
        } else if (index == GWL_ID) {
            previous = window.id;
            window.id = value;
        } else if (LONG* slot = WindowLong(window, index)) {
            previous = *slot;
            *slot = value;
        } else {
            SetLastError(ERROR_INVALID_PARAMETER);
        }
        return previous;
    });
}
