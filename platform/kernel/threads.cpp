#include "platform/kernel/threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"

namespace {

class kvCThreadObject : public kvCKernelObject {
public:
    void MarkEnded() {
        std::lock_guard lock(mutex);
        ended = true;
        endedChanged.notify_all();
    }
    bool WaitEnded(DWORD milliseconds) {
        std::unique_lock lock(mutex);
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
    return object->WaitEnded(milliseconds) ? TRUE : FALSE;
}

void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* section) { section->mutex.lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* section) { section->mutex.unlock(); }

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
