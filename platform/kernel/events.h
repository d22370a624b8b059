#pragma once
// Events and the mutex, unnamed or named. A named object is shared by every
// process of the user that uses the same prefix (see named_objects.cpp).
#include "platform/kernel/win_types.h"

// Creates or opens an event. When the name exists already, the existing
// event is returned (its reset kind and state unchanged) and GetLastError()
// reports ERROR_ALREADY_EXISTS; otherwise GetLastError() is ERROR_SUCCESS.
HANDLE CreateEventW(void* securityAttributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Events and mutexes. WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// Wait-any only (waitAll must be FALSE): WAIT_OBJECT_0 + the lowest index
// that is signalled, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);

// Named mutex; ERROR_ALREADY_EXISTS as for events. Held by the creator when
// initialOwner is TRUE and the mutex was free. A mutex whose holder died is free.
HANDLE CreateMutexW(void* securityAttributes, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);
