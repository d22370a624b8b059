#pragma once
// Why a port did not open, in words a user can act on. One text per failure,
// shown by the Configure page under its "Failed to open port for ..." line
// and printed by ostrel-ctl after the port's name.
#include <string>

#include "platform/kernel/win_types.h"

// The reason for error (GetLastError right after the failed open of the port
// named name).
std::wstring kvPortFailureReason(LPCWSTR name, DWORD error);
// "In use by ostrel (process 1234)." (or ostrel-gui), "In use by another
// program (process 99)." or, when no holder is known (0), "In use by another
// program.".
std::wstring kvPortInUseReason(DWORD holder);
