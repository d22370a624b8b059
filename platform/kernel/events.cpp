/*
 * Turns event and mutex calls on handles into calls on shared sync objects. Creation wraps an
 * object in a kvCSyncHandle and registers that in the handle table; later calls look the handle
 * up, unwrap it and act on the object inside. Named objects come from OpenNamedObject, unnamed
 * ones are made here, and both take the same path afterwards.
 */
#include "platform/kernel/events.h"

#include <memory>
#include <vector>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/named_objects.h"
#include "platform/kernel/sync_objects.h"

namespace {

bool HasName(LPCWSTR name) { return name && *name; }

// The error code is set after the registration, so a caller can tell a new object from an opened
// one by GetLastError() even though both give a handle.
HANDLE RegisterSyncObject(std::shared_ptr<kvCSyncObject> object, bool existed) {
    HANDLE handle = RegisterHandle(std::make_shared<kvCSyncHandle>(std::move(object)));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// Gives nullptr for an unknown handle and for one of another kind, such as a serial port. It sets
// no error code; callers do.
std::shared_ptr<kvCSyncObject> LookupSyncObject(HANDLE handle) {
    auto syncHandle = LookupHandleAs<kvCSyncHandle>(handle);
    if (!syncHandle) return nullptr;
    return syncHandle->object;
}

template <typename T>
std::shared_ptr<T> LookupSyncObjectAs(HANDLE handle) {
    // Casting an empty pointer gives an empty pointer, so a bad handle and the wrong kind of
    // object (SetEvent on a mutex) both end in ERROR_INVALID_HANDLE.
    auto object = std::dynamic_pointer_cast<T>(LookupSyncObject(handle));
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

}  // namespace

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    if (!HasName(name)) return RegisterSyncObject(std::make_shared<kvCEvent>(manualReset != FALSE, initialState != FALSE), false);
    bool existed = false;
    auto object = OpenNamedObject(name, manualReset ? kvObjectKind::ManualResetEvent : kvObjectKind::AutoResetEvent,
                                  initialState != FALSE, existed);
    if (!object) return nullptr;
    return RegisterSyncObject(std::move(object), existed);
}

BOOL SetEvent(HANDLE event) {
    auto object = LookupSyncObjectAs<kvCEvent>(event);
    if (!object) return FALSE;
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto object = LookupSyncObjectAs<kvCEvent>(event);
    if (!object) return FALSE;
    object->Reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) { return WaitForMultipleObjects(1, &object, FALSE, milliseconds); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
    if (waitAll || count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references last for the whole wait, so a CloseHandle on another thread cannot free an
    // object being waited on. The order follows the caller's array, because the result is an index
    // into it.
    std::vector<std::shared_ptr<kvCSyncObject>> found;
    found.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto object = LookupSyncObject(objects[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        found.push_back(std::move(object));
    }
    return WaitForAnyObject(found, milliseconds);
}

HANDLE CreateMutexW(void*, BOOL initialOwner, LPCWSTR name) {
    if (!HasName(name)) {
        auto mutex = std::make_shared<kvCMutex>();
        // No other thread can have this mutex yet, as it has no handle, so the take meets no
        // rival.
        if (initialOwner) mutex->TryTake();
        return RegisterSyncObject(std::move(mutex), false);
    }
    bool existed = false;
    auto object = OpenNamedObject(name, kvObjectKind::Mutex, initialOwner != FALSE, existed);
    if (!object) return nullptr;
    return RegisterSyncObject(std::move(object), existed);
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto object = LookupSyncObjectAs<kvCMutex>(mutex);
    if (!object) return FALSE;
    if (!object->Release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
