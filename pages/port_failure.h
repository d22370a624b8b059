#pragma once
// Why a port did not open, in words a user can act on: the second line of
// the message that a failed open or test shows under the string table's
// "Failed to open port for ...".
#include <string>

#include "platform/window/win_api.h"

// The reason for error (GetLastError right after the failed open of the port
// named name); empty when there is nothing more to say than the first line.
std::wstring PortFailureReason(const wchar_t* name, DWORD error);

// "Failed to open port for <access>." and, on a line of its own, the reason.
void ShowPortFailure(DWORD access, const wchar_t* name, DWORD error);

// The second line under "Able to open port for ..." when the receiver was
// not prepared and tuned: it went away when its port was closed under the
// page meanwhile (the reader closes a port whose line hung up, and a failed
// write closes its port too), else it did not answer.
std::wstring UnpreparedReceiverReason(BOOL portsStillOpen);
