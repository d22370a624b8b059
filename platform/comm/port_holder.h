#pragma once
// Who holds a port: the process whose lock on the device node the kernel
// lists (/proc/locks), as a program that takes ports the way this one does
// (flock) shows. 0 when no lock is listed for it, or the port leads nowhere.
#include "platform/kernel/win_types.h"

DWORD kvGetPortLockHolder(LPCWSTR portName);

#include <string>

// The program's two frontends: either publishes its status while it holds a port.
inline constexpr const char* kProgramNames[] = {"ostrel", "ostrel-gui"};
bool kvIsProgramName(const std::string& processName);
// The command name of a process ("ostrel"); empty when it is gone.
std::string kvGetProcessName(DWORD pid);
