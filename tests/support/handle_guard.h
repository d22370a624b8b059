#pragma once
// Closes a platform handle at the end of a scope; converts to the handle.
#include "platform/kernel/handle_table.h"

struct kvHandle {
    HANDLE handle;
    explicit kvHandle(HANDLE handle) : handle(handle) {}
    ~kvHandle() {
        if (handle) CloseHandle(handle);
    }
    kvHandle(const kvHandle&) = delete;
    kvHandle& operator=(const kvHandle&) = delete;
    operator HANDLE() const { return handle; }
};
