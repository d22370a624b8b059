/*
 * Queues messages and calls under one mutex and keeps two wake-ups in step with them. Each change
 * to the items or the quit flag is followed by UpdateWakeLocked before the lock is released, and
 * posting also notifies the condition variable. The owner can therefore block in Wait or poll the
 * descriptor, then call Take, which answers Empty rather than waiting for work.
 */
#include "platform/window/message_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace {
// Milliseconds cut to 32 bits, so the value wraps after about 49.7 days; compare two ticks by
// unsigned subtraction.
DWORD TickNow() {
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

kvCMessageQueue::kvCMessageQueue() : wakeDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

kvCMessageQueue::~kvCMessageQueue() {
    if (wakeDescriptor >= 0) ::close(wakeDescriptor);
}

// Needs the mutex held. It touches the descriptor only when pending flips: of two posts to an
// empty queue the first writes 1, the second finds wakeSignalled already true and returns.
void kvCMessageQueue::UpdateWakeLocked() {
    if (wakeDescriptor < 0) return;
    bool pending = PendingLocked();
    if (pending == wakeSignalled) return;
    std::uint64_t value = 1;
    // Non-blocking; the counter never nears its limit since it only holds 0 or 1.
    ssize_t done = pending ? ::write(wakeDescriptor, &value, sizeof value)
                           : ::read(wakeDescriptor, &value, sizeof value);
    // Recorded only when the transfer succeeded, so a failed one is tried again at the next
    // change.
    if (done == static_cast<ssize_t>(sizeof value)) wakeSignalled = pending;
}

bool kvCMessageQueue::Post(const MSG& message) {
    std::lock_guard lock(mutex);
    if (closed) return false;
    Item item{message, nullptr};
    // Stamped under the lock, so times follow queue order.
    item.message.time = TickNow();
    items.push_back(item);
    UpdateWakeLocked();
    arrived.notify_one();
    return true;
}

bool kvCMessageQueue::PostCall(std::shared_ptr<kvCUiCall> call) {
    std::lock_guard lock(mutex);
    if (closed || !call) return false;
    items.push_back(Item{MSG{}, std::move(call)});
    UpdateWakeLocked();
    arrived.notify_one();
    return true;
}

void kvCMessageQueue::PostQuit(int exitCode) {
    std::lock_guard lock(mutex);
    quitPending = true;
    // A second request before the first is taken just replaces the exit code.
    quitCode = exitCode;
    UpdateWakeLocked();
    arrived.notify_one();
}

kvCMessageQueue::kvENext kvCMessageQueue::Take(MSG* message, std::shared_ptr<kvCUiCall>* call,
                                                bool removeQuit) {
    std::lock_guard lock(mutex);
    if (!items.empty()) {
        Item item = std::move(items.front());
        items.pop_front();
        UpdateWakeLocked();
        if (item.call) {
            *call = std::move(item.call);
            return kvENext::Call;
        }
        *message = item.message;
        return kvENext::Message;
    }
    if (quitPending) {
        *message = MSG{};
        message->message = WM_QUIT;
        message->wParam = static_cast<WPARAM>(quitCode);
        message->time = TickNow();
        // When left set, the next Take without items answers Quit again, so an outer loop can see
        // it too.
        if (removeQuit) {
            quitPending = false;
            UpdateWakeLocked();
        }
        return kvENext::Quit;
    }
    return kvENext::Empty;
}

void kvCMessageQueue::Wait() {
    std::unique_lock lock(mutex);
    arrived.wait(lock, [this] { return PendingLocked(); });
}

void kvCMessageQueue::Close() {
    std::deque<Item> left;
    {
        std::lock_guard lock(mutex);
        closed = true;
        // Swapped out so that Abandon, which locks each call's own mutex, runs after this one is
        // released.
        left.swap(items);
        UpdateWakeLocked();
    }
    for (Item& item : left)
        if (item.call) item.call->Abandon();
}
