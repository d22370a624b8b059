#pragma once
// Threads, critical sections and Sleep.
#include <mutex>

#include "platform/kernel/win_types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

// Starts a thread at once running start(parameter). Returns its handle, or
// nullptr when the thread could not be created. Closing the handle does not
// stop the thread.
HANDLE CreateThread(void* securityAttributes, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    void* parameter, DWORD creationFlags, DWORD* threadId);

// Waits up to milliseconds for the thread to return from its start routine.
// TRUE when it has; FALSE on time-out or for a handle that is not a thread.
BOOL WaitForThreadEnd(HANDLE thread, DWORD milliseconds);

// A recursive lock, as on the original platform.
struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

// Holds a critical section for a scope.
class kvCCriticalSectionLock {
public:
    explicit kvCCriticalSectionLock(CRITICAL_SECTION& section) : section(section) {
        EnterCriticalSection(&section);
    }
    ~kvCCriticalSectionLock() { LeaveCriticalSection(&section); }
    kvCCriticalSectionLock(const kvCCriticalSectionLock&) = delete;
    kvCCriticalSectionLock& operator=(const kvCCriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION& section;
};

// Sleeps the calling thread; 0 yields the processor.
void Sleep(DWORD milliseconds);
