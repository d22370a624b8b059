#pragma once
// Why the controller refused to start, kept for the frontend to say once
// WinMain has returned, before it draws anything: another instance runs for
// this prefix (exit status 0, as a second instance always ends), or the
// single-instance mutex could not be had at all (exit status 1).
#include <string>

#include "platform/kernel/win_types.h"

enum class kvEStartRefusal { None, AlreadyRunning, NoInstanceMutex };

// detail is the running instance's process id (0 when not known) or the
// error code of the failed mutex.
void NoteStartRefusal(kvEStartRefusal reason, DWORD detail);

// The one line for standard error, program's name first, and the exit
// status; false when the start was not refused.
bool DescribeStartRefusal(const char* program, std::string& line, int& exitStatus);
