#pragma once
// The window model: the windows, dialogs, sheet and message boxes behind the
// classic calls of win_api.h, headless, for any frontend to show.
//
// Threads. Each thread that makes a window or runs a loop gets a kvCUiThread:
// its message queue and its modal state (the sheet it shows, the message
// boxes above it). A window belongs to the thread that made it, and its state
// is touched on that thread only. PostMessageW from any thread only reaches
// the owner's queue (thread-safe, see message_queue.h). Any other call on a
// window from a foreign thread is carried over: it becomes a kvCUiCall in the
// owner's queue and the caller waits until the owner has run it from one of
// its loops (as a cross-thread SendMessage does). So no window state is ever
// shared between threads, and the only locks are the queue's, the call's and
// the handle table's, none held while a window procedure runs. A thread that
// the owner may wait for (a worker it stops) must therefore post, never call:
// its call would wait for a loop that is waiting for it.
//
// Handles. An HWND is a number from the kernel's handle table, never a
// pointer and never reused; the table holds the window object. Every call
// looks its handle up first, so a handle kept past DestroyWindow (a page's
// control references after the sheet closed) finds no window instead of
// freed or foreign memory. A call keeps a reference to the object while a
// procedure runs, so a window destroyed from inside its own procedure stays
// valid memory until the procedure returns.
//
// Loops. GetMessageW, the sheet and every message box pump the same queue:
// take an item, run it (dispatch a message, run a call); when nothing is
// left, wait through the frontend (frontend.h) or, without one, on the queue.
// A modal loop ends when its surface is done (OK, Cancel, the box closed) or
// when a quit request is pending, which it leaves for the loop outside.
//
// Modal state. The sheet and the message boxes are plain objects on the
// stack of the call that shows them (PropertySheetW, MessageBoxW), linked
// into their thread's kvCUiThread while shown. Boxes stack in the order their
// loops nest, so the top box is always the innermost loop.
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "platform/window/message_queue.h"
#include "platform/window/plot_data.h"
#include "platform/window/sheet_focus.h"
#include "platform/window/win_api.h"

struct kvSSheetState;
struct kvSMessageBoxState;

class kvCUiThread {
public:
    // The calling thread's own; made on first use, its queue closed when the
    // thread ends.
    static kvCUiThread& Current();
    static std::shared_ptr<kvCUiThread> CurrentShared();
    bool IsCurrent() const;

    kvCMessageQueue queue;

    // Owner thread only.
    kvSSheetState* sheet = nullptr;
    std::vector<kvSMessageBoxState*> messageBoxes;
    unsigned long generation = 0;

    kvCUiThread();

private:
    const std::thread::id owner;
};

struct kvSListItem {
    std::wstring text;
    LPARAM data = 0;
};

class kvCWindow final : public kvCKernelObject {
public:
    // Set before the window is published, constant afterwards: any thread.
    HWND handle = nullptr;
    std::shared_ptr<kvCUiThread> thread;

    // Owner thread only.
    WNDPROC procedure = nullptr;
    DLGPROC dialogProcedure = nullptr;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;
    std::vector<HWND> children;  // template order
    kvEControlKind kind = kvEControlKind::None;
    int id = 0;
    DWORD style = 0;
    std::wstring text;
    RECT rect{};  // controls: dialog units within their dialog
    bool enabled = true;
    bool destroyed = false;
    LONG messageResult = 0;  // DWL_MSGRESULT
    LONG dialogUser = 0;     // DWL_USER
    LONG userData = 0;       // GWL_USERDATA
    UINT check = BST_UNCHECKED;
    std::vector<kvSListItem> items;
    int selection = -1;
    HWND focus = nullptr;  // a dialog's focused control
    std::shared_ptr<const kvSPlotData> plot;  // Plot only; replaced whole
};

// Makes a window owned by the calling thread and registers its handle.
std::shared_ptr<kvCWindow> kvNewWindow(kvEControlKind kind, WNDPROC procedure, HWND parent);
// Any thread; nullptr for a handle that is not (or no longer) a window.
std::shared_ptr<kvCWindow> kvFindWindow(HWND handle);
// Calls the procedure, on the owner thread; the caller keeps the window alive.
LRESULT kvCallProcedure(kvCWindow& window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs function(window) on the window's owner thread (carrying the call over
// and waiting when the caller is another thread) and returns its result, or
// failed when the handle is no window or the owner has ended.
template <typename Result, typename Function>
Result kvWithWindow(HWND handle, Result failed, Function&& function) {
    std::shared_ptr<kvCWindow> window = kvFindWindow(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return failed;
    }
    if (window->thread->IsCurrent()) return function(*window);
    Result result = failed;
    // Waits for good, so the references the body holds outlive it.
    auto call = std::make_shared<kvCUiCall>([&](kvCUiCall&) {
        if (!window->destroyed) result = function(*window);
    });
    if (window->thread->queue.PostCall(call)) call->Wait(-1);
    return result;
}

// Something visible changed on the calling thread: count it, tell the frontend.
void kvNotifyModelChanged();

// Pumps the calling thread's queue until ended() holds (true) or a quit
// request is pending (false; the request stays).
bool kvRunModalLoop(const std::function<bool()>& ended);
// Blocks until something is queued or the frontend had input.
void kvWaitForWork(kvCUiThread& thread);

// ---- modal surfaces ----------------------------------------------------------

struct kvSSheetPage {
    PROPSHEETPAGEW record{};
    std::wstring title;
    const kvSDialogTemplate* dialogTemplate = nullptr;
    HWND dialog = nullptr;
};

struct kvSSheetState {
    enum class kvEEnd { None, Ok, Cancel };
    HWND frame = nullptr;
    std::wstring caption;
    std::vector<kvSSheetPage> pages;
    int active = -1;
    kvEEnd end = kvEEnd::None;
    bool closing = false;
    kvESheetFocus focus = kvESheetFocus::Page;
};

struct kvSMessageBoxState {
    std::wstring text;
    std::wstring caption;
    UINT type = MB_OK;
    bool closed = false;
};
