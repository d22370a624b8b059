#pragma once
#include <string>

#include "platform/kernel/win_types.h"

// Per-thread error code of the last failed platform call.
DWORD GetLastError();
void SetLastError(DWORD error);

// The error code for the errno of a failed file or directory call.
DWORD FileErrorFromErrno(int error);
// An error code in words, as the system says it ("No space left on device").
std::string DescribeError(DWORD error);
