/*
 * Runs a body on one thread while another waits for its outcome. The state, guarded by the mutex,
 * lets just one of Run, Abandon and a timed-out Wait claim a pending call.
 */
#include "platform/window/ui_call.h"

#include <chrono>

kvCUiCall::kvCUiCall(Body body) : body(std::move(body)) {}

void kvCUiCall::Run() {
    Body work;
    {
        std::lock_guard lock(mutex);
        if (state != State::Pending) return;
        state = State::Running;
        work = std::move(body);
    }
    // Run without the mutex, since the body may call Report itself to free the waiter early; the
    // Report below then does nothing.
    work(*this);
    Report();
}

void kvCUiCall::Report() {
    std::lock_guard lock(mutex);
    if (state != State::Running) return;
    state = State::Reported;
    changed.notify_all();
}

void kvCUiCall::Abandon() {
    std::lock_guard lock(mutex);
    if (state != State::Pending) return;
    state = State::Abandoned;
    body = nullptr;
    changed.notify_all();
}

bool kvCUiCall::Wait(long timeoutMs) {
    std::unique_lock lock(mutex);
    auto settled = [this] { return state == State::Reported || state == State::Abandoned; };
    if (timeoutMs < 0) {
        changed.wait(lock, settled);
    } else if (!changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), settled)) {
        // A call not yet started is cancelled, so a later Run skips it; one already running goes
        // on after the timeout.
        if (state == State::Pending) {
            state = State::Cancelled;
            body = nullptr;
        }
        return false;
    }
    return state == State::Reported;
}
