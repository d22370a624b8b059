#include "ctl/receiver_session.h"

#include "ctl/port_failure.h"
#include "ctl/port_holder.h"
#include "platform/storage/prefix.h"
#include "platform/comm/serial_device.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/last_error.h"
#include "serial/beacon_line.h"

namespace ctl {

ReceiverSession::ReceiverSession() = default;

ReceiverSession::~ReceiverSession() {
    reader.RequestStop();
    // Closed first: that wakes a read the thread is waiting in at once, so
    // the command ends without waiting out the read's time-out.
    ClosePorts();
    if (reader.threadHandle) WaitForThreadEnd(reader.threadHandle, INFINITE);
}

bool ReceiverSession::OpenPort(kvCNmeaPort* port, const std::string& name, DWORD access, std::string& reason) {
    std::wstring wide;
    if (!PreparePortName(name, wide, reason)) return false;
    const bool opened = reader.WithCommandLock([&] {
        COMMTIMEOUTS timeouts = kBeaconPortTimeouts;
        return port->OpenWithTimeouts(wide.c_str(), kBeaconLine.baudRate, kBeaconLine.parity, kBeaconLine.byteSize,
                                      kBeaconLine.stopBits, access, &timeouts) != FALSE;
    });
    if (opened) return true;
    const DWORD error = GetLastError();
    inUse = error == ERROR_SHARING_VIOLATION;
    if (inUse) holder = PortHolder(PortNameToHost(wide.c_str()));
    reason = PortFailureReason(name, error);
    return false;
}

bool ReceiverSession::Open(const PortChoice& ports, std::string& reason) {
    inputName = ports.input;
    inUse = false;
    std::wstring wide;
    if (!PreparePortName(ports.input, wide, reason)) return false;
    receiver = std::make_unique<kvCBeaconReceiver>(wide.c_str(), kBeaconLine.baudRate, kBeaconLine.parity,
                                                   kBeaconLine.byteSize, kBeaconLine.stopBits);
    if (!receiver->inputPort) {
        reason = "out of memory";
        return false;
    }
    if (ports.SamePort()) {
        if (!OpenPort(receiver->inputPort, ports.input, GENERIC_READ | GENERIC_WRITE, reason)) return false;
    } else {
        // Commands go out on a port of their own, as with the program's
        // separate input and output ports.
        std::wstring outputWide;
        if (!PreparePortName(ports.output, outputWide, reason)) return false;
        // The receiver's own second port object, which it owns.
        reader.WithCommandLock([this] { receiver->SetSamePort(FALSE); });
        if (receiver->samePort) {
            reason = "out of memory";
            return false;
        }
        if (!OpenPort(receiver->inputPort, ports.input, GENERIC_READ, reason) ||
            !OpenPort(receiver->outputPort, ports.output, GENERIC_WRITE, reason))
            return false;
    }
    reader.AttachReceiver(receiver.get());
    // Reports that waited in the line are old. Dropped before the reader
    // starts: a discard while it runs can take the middle of the sentence it
    // is assembling.
    reader.DiscardInput();
    reader.StartThread();
    return true;
}

bool ReceiverSession::HolderMayBeProgram() const { return !holder || IsProgram(ProcessName(*holder)); }

void ReceiverSession::ClosePorts() {
    if (!receiver) return;
    reader.WithCommandLock([this] {
        if (receiver->outputPort && receiver->outputPort->IsOpen()) receiver->outputPort->Close();
        if (receiver->inputPort && receiver->inputPort->IsOpen()) receiver->inputPort->Close();
    });
}

}  // namespace ctl
