#pragma once
// The message queue of one user-interface thread: posted messages and calls
// from other threads in one first-in first-out line, and the quit request.
//
// Any thread posts; only the owner takes. The quit request is a flag, not an
// item: it is answered only once nothing posted before it is left, which is
// how every message still queued when the sheet closes gets dispatched
// before the loop ends. An eventfd is kept readable exactly while something
// waits (items or the quit flag), so a frontend can poll it together with its
// own input; it is only ever read here, under the lock, to clear it.
//
// Close (when the owner thread ends) refuses further posts and abandons the
// calls still waiting, so no caller waits for a thread that is gone.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/window/ui_call.h"
#include "platform/window/win_window.h"

class kvCMessageQueue {
public:
    kvCMessageQueue();
    ~kvCMessageQueue();
    kvCMessageQueue(const kvCMessageQueue&) = delete;
    kvCMessageQueue& operator=(const kvCMessageQueue&) = delete;

    // Any thread. False once closed.
    bool Post(const MSG& message);
    bool PostCall(std::shared_ptr<kvCUiCall> call);
    void PostQuit(int exitCode);

    enum class kvENext { Message, Call, Quit, Empty };
    // Owner thread: the next item, or the quit request (its exit code in
    // message->wParam; removeQuit clears it) when no item is left.
    kvENext Take(MSG* message, std::shared_ptr<kvCUiCall>* call, bool removeQuit);
    // Owner thread: blocks until an item or the quit request is there.
    void Wait();
    // Readable while something waits; -1 when it could not be made.
    int WakeDescriptor() const { return wakeDescriptor; }

    void Close();

private:
    struct Item {
        MSG message;
        std::shared_ptr<kvCUiCall> call;
    };
    bool PendingLocked() const { return !items.empty() || quitPending; }
    void UpdateWakeLocked();

    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Item> items;
    bool quitPending = false;
    int quitCode = 0;
    bool closed = false;
    int wakeDescriptor = -1;
    bool wakeSignalled = false;
};
