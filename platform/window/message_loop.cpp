// Posting, the quit request, and the loop that takes and dispatches messages.
#include "platform/window/window_model.h"

BOOL PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG posted{handle, message, wParam, lParam, 0, POINT{0, 0}};
    // With no window the message goes to the caller's own queue; DispatchMessageW later ignores
    // it, so the loop's owner must look at it itself.
    if (!handle) return kvCUiThread::Current().queue.Post(posted) ? TRUE : FALSE;
    std::shared_ptr<kvCWindow> window = kvFindWindow(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The queue is that of the thread owning the window, whichever thread posts.
    return window->thread->queue.Post(posted) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) { kvCUiThread::Current().queue.PostQuit(exitCode); }

BOOL GetMessageW(MSG* message, HWND, UINT, UINT) {
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // -1 counts as true, so a loop testing only for nonzero would carry on.
        return -1;
    }
    kvCUiThread& thread = kvCUiThread::Current();
    for (;;) {
        std::shared_ptr<kvCUiCall> call;
        // Passing true consumes the quit request: FALSE is returned once for it, and a later
        // GetMessageW waits again.
        switch (thread.queue.Take(message, &call, true)) {
        case kvCMessageQueue::kvENext::Message:
            return TRUE;
        case kvCMessageQueue::kvENext::Call:
            // Calls from other threads run inside the wait and are not handed to the caller, who
            // sees only messages.
            call->Run();
            break;
        case kvCMessageQueue::kvENext::Quit:
            return FALSE;
        case kvCMessageQueue::kvENext::Empty:
            kvWaitForWork(thread);
            break;
        }
    }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }  // no keyboard messages to translate

LRESULT DispatchMessageW(const MSG* message) {
    if (!message || !message->hwnd) return 0;
    // A window destroyed since the post takes nothing.
    std::shared_ptr<kvCWindow> window = kvFindWindow(message->hwnd);
    // The procedure runs on its window's own thread only; elsewhere the message is dropped with 0.
    if (!window || window->destroyed || !window->thread->IsCurrent()) return 0;
    return kvCallProcedure(*window, message->message, message->wParam, message->lParam);
}
