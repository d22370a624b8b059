#include "pages/port_failure.h"

#include <iterator>

#include "app/user_text.h"
#include "pages/port_slot.h"
#include "platform/comm/port_holder.h"
#include "platform/kernel/text.h"
#include "res/resource_ids.h"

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

std::wstring PortFailureReason(const wchar_t* name, DWORD error) {
    if (!name || !*name) return L"No port chosen: scan for available ports first.";
    if (error == ERROR_SHARING_VIOLATION) {
        const DWORD holder = kvGetPortLockHolder(name);
        if (holder == 0) return L"In use by another program.";
        wchar_t text[96];
        FormatWide(text, std::size(text), L"In use by another program (process %u).", static_cast<unsigned>(holder));
        return text;
    }
    for (const kvSFailureText& row : kFailureTexts)
        if (row.error == error) return row.text;
    return L"";
}

std::wstring UnpreparedReceiverReason(BOOL portsStillOpen) {
    if (!portsStillOpen) return L"The receiver went away (the line hung up).";
    return LoadUserText(IDS_RECEIVER_SILENT, L"The receiver did not answer.");
}

void ShowPortFailure(DWORD access, const wchar_t* name, DWORD error) {
    const std::wstring reason = PortFailureReason(name, error);
    ShowPortMessage(IDS_PORT_OPEN_FAILED, access, reason.empty() ? nullptr : reason.c_str());
}
