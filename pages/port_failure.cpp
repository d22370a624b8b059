/*
 * Words the second line of the port messages and shows a failed open, leaving that line out when
 * kvPortFailureReason has nothing to say.
 */
#include "pages/port_failure.h"

#include "app/user_text.h"
#include "pages/port_slot.h"
#include "platform/comm/port_failure.h"
#include "res/resource_ids.h"

std::wstring PortFailureReason(const wchar_t* name, DWORD error) { return kvPortFailureReason(name, error); }

std::wstring UnpreparedReceiverReason(BOOL portsStillOpen) {
    // Checked first, since a closed port would otherwise be reported as a silent receiver.
    if (!portsStillOpen) return L"The receiver went away (the line hung up).";
    return LoadUserText(IDS_RECEIVER_SILENT, L"The receiver did not answer.");
}

void ShowPortFailure(DWORD access, const wchar_t* name, DWORD error) {
    const std::wstring reason = PortFailureReason(name, error);
    ShowPortMessage(IDS_PORT_OPEN_FAILED, access, reason.empty() ? nullptr : reason.c_str());
}
