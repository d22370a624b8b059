// Message boxes: modal, one OK button, posted messages dispatched while up.
#include <algorithm>
#include <atomic>

#include "platform/kernel/debug_output.h"
#include "platform/window/frontend.h"
#include "platform/window/window_model.h"

namespace {
// Atomic because the presenter may be set on one thread while another is about to show a box; null
// means none is set.
std::atomic<kvMessageBoxPresenter> messageBoxPresenter{nullptr};

// Takes the box off its thread's stack however MessageBoxW leaves.
struct kvSShownBox {
    kvCUiThread& thread;
    kvSMessageBoxState& box;
    // Erases by address, so the right box goes even if it is not the last in the list.
    ~kvSShownBox() {
        std::erase(thread.messageBoxes, &box);
        kvNotifyModelChanged();
    }
};
}  // namespace

void SetMessageBoxPresenter(kvMessageBoxPresenter presenter) { messageBoxPresenter = presenter; }

int MessageBoxW(HWND, const wchar_t* text, const wchar_t* caption, UINT type) {
    // Loaded once, so a change to null cannot fall between the test and the call.
    if (kvMessageBoxPresenter presenter = messageBoxPresenter.load()) return presenter(text, caption, type);
    if (!kvGetWindowFrontend()) {
        NKDbgPrintfW(L"[MessageBox] %s: %s\n", caption ? caption : L"", text ? text : L"");
        return IDOK;
    }
    kvCUiThread& thread = kvCUiThread::Current();
    kvSMessageBoxState box{text ? text : L"", caption ? caption : L"", type, false};
    thread.messageBoxes.push_back(&box);
    // Declared after box and so destroyed before it: the list never keeps a pointer to a dead box.
    kvSShownBox shown{thread, box};
    kvNotifyModelChanged();
    return kvRunModalLoop([&] { return box.closed; }) ? IDOK : 0;
}
