/*
 * Runs start routines on detached threads and lets others wait for their end through a handle. The
 * new thread and the handle share one end-of-thread object: the thread marks it when the routine
 * returns, and WaitForThreadEnd looks it up and sleeps on it. Timed waits and Sleep are cut into
 * slices while a busy tick is set, and run the tick on the calling thread between slices.
 */
#include "platform/kernel/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <optional>
#include <thread>

#include "platform/kernel/busy_tick.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"

namespace {

// The end flag of one thread. It goes from false to true once and never back, so a wait that
// starts after the end returns at once.
class kvCThreadObject : public kvCKernelObject {
public:
    void MarkEnded() {
        // Setting the flag under the mutex keeps the notification from falling between a waiter's
        // test and its sleep.
        std::lock_guard lock(mutex);
        ended = true;
        endedChanged.notify_all();
    }
    bool WaitEnded(DWORD milliseconds) {
        std::unique_lock lock(mutex);
        // Taken apart because as a plain number INFINITE would time out after about 49 days.
        if (milliseconds == INFINITE) {
            endedChanged.wait(lock, [this] { return ended; });
            return true;
        }
        return endedChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return ended; });
    }

private:
    std::mutex mutex;
    std::condition_variable endedChanged;
    bool ended = false;
};

}  // namespace

HANDLE CreateThread(void*, std::size_t, LPTHREAD_START_ROUTINE start, void* parameter, DWORD, DWORD* threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<kvCThreadObject>();
    try {
        // The lambda holds its own reference, so the object outlives a handle closed while the
        // thread still runs. The routine's return value is dropped.
        std::thread([object, start, parameter] {
            start(parameter);
            object->MarkEnded();
        }).detach();
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    static std::atomic<DWORD> nextThreadId{1};
    if (threadId) *threadId = nextThreadId++;
    return RegisterHandle(object);
}

BOOL WaitForThreadEnd(HANDLE thread, DWORD milliseconds) {
    auto object = LookupHandleAs<kvCThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // With a busy tick the wait goes in slices, the tick between them.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        DWORD wait = milliseconds;
        if (milliseconds != INFINITE) {
            // Rounds up, so 0.4 ms left still waits 1 ms and does not time out early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Past the deadline the rest is negative and would become a huge DWORD; 0 makes it a
            // last test of the flag.
            wait = static_cast<DWORD>(std::max<decltype(left)>(left, 0));
        }
        const std::optional<std::chrono::milliseconds> slice = kvBusyTickSlice();
        // The last piece, or the whole wait without a tick, decides the result. With 250 ms and a
        // slice of 100 the waits are 100, 100 and about 50.
        if (!slice || static_cast<long long>(wait) <= slice->count()) return object->WaitEnded(wait) ? TRUE : FALSE;
        if (object->WaitEnded(static_cast<DWORD>(slice->count()))) return TRUE;
        kvRunBusyTick();
    }
}

// The mutex member is set up and torn down with the structure itself, so these two have nothing to
// do.
void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* section) { section->mutex.lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* section) { section->mutex.unlock(); }

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    // Measured against a fixed deadline, so time spent in the tick counts as time slept.
    for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
        Clock::duration left = deadline - now;
        if (auto slice = kvBusyTickSlice(); slice && left > *slice) left = *slice;
        std::this_thread::sleep_for(left);
        kvRunBusyTick();
    }
}
