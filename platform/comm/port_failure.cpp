/*
 * Turns a port name and an open error into one sentence for the user, looking up the process that
 * holds the port when the error is a sharing violation.
 */
#include "platform/comm/port_failure.h"

#include "platform/comm/port_holder.h"
#include "platform/kernel/text.h"

namespace {

struct kvSFailureText {
    DWORD error;
    const wchar_t* text;
};

constexpr kvSFailureText kFailureTexts[] = {
    {ERROR_FILE_NOT_FOUND, L"No such link or device: the port leads nowhere (is the receiver plugged in?)."},
    {ERROR_DEVICE_NOT_CONNECTED, L"No such link or device: no device answers behind the port."},
    {ERROR_ACCESS_DENIED,
     L"Permission denied: add your user to the dialout group (sudo adduser $USER dialout), then log in "
     L"again."},
    {ERROR_INVALID_PARAMETER, L"Not a serial device."},
};

}  // namespace

// Holder 1234 running as "ostrel" gives "In use by ostrel (process 1234)."; a name that is unknown
// or empty becomes "another program", with the process number kept.
std::wstring kvPortInUseReason(DWORD holder) {
    if (holder == 0) return L"In use by another program.";
    const std::string program = kvGetProcessName(holder);
    const std::wstring who = kvIsProgramName(program) ? MultiByteToWide(program) : L"another program";
    return L"In use by " + who + L" (process " + std::to_wstring(holder) + L").";
}

// An empty name wins over any error. The holder is looked up now, not when the open failed, so it
// may be gone by then and the text names nobody.
std::wstring kvPortFailureReason(LPCWSTR name, DWORD error) {
    if (!name || !*name) return L"No port chosen: scan for available ports first.";
    if (error == ERROR_SHARING_VIOLATION) return kvPortInUseReason(kvGetPortLockHolder(name));
    for (const kvSFailureText& row : kFailureTexts)
        if (row.error == error) return row.text;
    return L"It does not take 4800 baud, 8 data bits, no parity, one stop bit.";
}
