#pragma once
// Events and the mutex, unnamed or named. A named object is shared by every
// process of the user that uses the same prefix (see named_objects.cpp); an
// unnamed one belongs to this process. CloseHandle closes either.
#include "platform/kernel/win_types.h"

constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Creates or opens an event. When the name exists already, the existing
// event is returned (its reset kind and state unchanged) and GetLastError()
// reports ERROR_ALREADY_EXISTS; otherwise GetLastError() is ERROR_SUCCESS.
// A name that belongs to a mutex gives nullptr (ERROR_INVALID_HANDLE).
HANDLE CreateEventW(void* securityAttributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Events and mutexes. WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// Wait-any only (waitAll must be FALSE): WAIT_OBJECT_0 + the lowest index
// that is signalled, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);

// Mutex, recursive, owned by a thread; ERROR_ALREADY_EXISTS as for events.
// When this call creates it and initialOwner is TRUE, the calling thread owns
// it; an existing mutex is opened, not taken. A mutex whose holder died is free.
HANDLE CreateMutexW(void* securityAttributes, BOOL initialOwner, LPCWSTR name);
// FALSE (ERROR_NOT_OWNER) when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE mutex);
