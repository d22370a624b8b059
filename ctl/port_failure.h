#pragma once
// Why a port did not open: the program's own reason after the port's name.
#include <string>

#include "platform/kernel/win_types.h"

namespace ctl {

// "COM1: what" or "/dev/ttyUSB0: what".
std::string OnPort(const std::string& port, const std::string& what);

// port as the user gave it; error from GetLastError after the failed open.
// The Configure page's reason, and how to link a port that has no link.
std::string PortFailureReason(const std::string& port, DWORD error);
// The Configure page's words for a port held by holder (0: not known).
std::string InUseReason(DWORD holder);

}  // namespace ctl
