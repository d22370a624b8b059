#include "ctl/receiver_session.h"

#include "ctl/port_failure.h"
#include "platform/comm/port_holder.h"

namespace ctl {

bool ReceiverSession::Open(const PortChoice& ports, std::string& reason) { return Open(ports, reason, {}); }

bool ReceiverSession::Open(const PortChoice& ports, std::string& reason, std::function<void(const BYTE*, DWORD)> tap) {
    inputName = ports.input;
    inUse = false;
    holder.reset();
    std::wstring input;
    std::wstring output;
    if (!PreparePortName(ports.input, input, reason)) return false;
    if (!ports.SamePort() && !PreparePortName(ports.output, output, reason)) return false;
    session = std::make_unique<kvCBeaconSession>(kvESessionObjects::None, input.c_str());
    DWORD error = 0;
    if (!session->Open(input.c_str(), ports.SamePort() ? nullptr : output.c_str(), &error)) {
        // The port that failed: the input, unless it opened and the output did not.
        const bool inputOpened = session->IsOpen() != FALSE;
        const std::string& failed = inputOpened ? ports.output : ports.input;
        const std::wstring& failedWide = inputOpened ? output : input;
        inUse = error == ERROR_SHARING_VIOLATION;
        if (inUse)
            if (const DWORD pid = kvGetPortLockHolder(failedWide.c_str())) holder = pid;
        reason = PortFailureReason(failed, error);
        return false;
    }
    // Reports that waited in the line are old. Dropped before the reader
    // starts: a discard while it runs can take the middle of the sentence it
    // is assembling.
    session->readerThread.AttachReceiver(&session->receiver);
    session->readerThread.DiscardInput();
    session->readerThread.SetReceivedBytesTap(std::move(tap));
    session->StartReader();
    return true;
}

bool ReceiverSession::HolderMayBeProgram() const { return !holder || kvIsProgramName(kvGetProcessName(*holder)); }

}  // namespace ctl
