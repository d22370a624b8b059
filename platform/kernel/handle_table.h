#pragma once
// Handle table: every platform object (serial device, event, mutex, thread,
// file search) lives behind a HANDLE that is a number, never reused in a run.
//
// A call on a handle takes a shared reference to the object for its whole
// duration, so CloseHandle on one thread while a ReadFile runs on another
// never frees or reuses what the read still uses: CloseHandle removes the
// number from the table at once and tells the object (OnClose) so it can wake
// blocked calls; the object itself goes when the last call lets go of it.
#include <memory>

#include "platform/kernel/win_types.h"

class kvCKernelObject {
public:
    virtual ~kvCKernelObject() = default;
    // Called once, by CloseHandle, while other threads may still use the object.
    virtual void OnClose() {}
};

HANDLE RegisterHandle(std::shared_ptr<kvCKernelObject> object);
std::shared_ptr<kvCKernelObject> LookupHandle(HANDLE handle);

template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// FALSE (ERROR_INVALID_HANDLE) for an unknown or already closed handle.
BOOL CloseHandle(HANDLE handle);
