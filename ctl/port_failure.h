#pragma once
// Why a port did not open, in the words the user acts on: no link, a link to
// nothing, permission (with the dialout hint), in use (by whom), not a
// serial device.
#include <string>

#include "platform/kernel/win_types.h"

namespace ctl {

// "COM1: what" or "/dev/ttyUSB0: what".
std::string OnPort(const std::string& port, const std::string& what);

// port as the user gave it; error from GetLastError after the failed open.
std::string PortFailureReason(const std::string& port, DWORD error);

}  // namespace ctl
