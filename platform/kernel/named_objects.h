#pragma once
// Named events and mutexes shared by every process of the user that uses the
// same prefix. See named_objects.cpp for how.
#include <cstdint>
#include <memory>

#include "platform/kernel/sync_objects.h"

enum class kvObjectKind : std::uint32_t {
    ManualResetEvent = 1,
    AutoResetEvent = 2,
    Mutex = 3,
};

// Opens the object called name in the current prefix, or creates it afresh
// when no process holds it. A new event starts signalled when initialState is
// set; a new mutex starts owned by the calling thread when it is set. An
// existing object keeps its kind and state, and existed is set.
// nullptr, with SetLastError, when the name is unusable (ERROR_INVALID_PARAMETER),
// belongs to an object of the other sort (ERROR_INVALID_HANDLE) or the
// objects directory cannot be used.
std::shared_ptr<kvCSyncObject> OpenNamedObject(const wchar_t* name, kvObjectKind kind, bool initialState,
                                               bool& existed);

// The process that holds the named mutex of the current prefix, as it wrote
// itself down when it took it; 0 when not known.
DWORD NamedMutexOwnerProcess(const wchar_t* name);
