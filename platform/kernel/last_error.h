#pragma once
#include "platform/kernel/win_types.h"

// Per-thread error code of the last failed platform call.
DWORD GetLastError();
void SetLastError(DWORD error);
