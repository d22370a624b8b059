#include "ctl/receiver_session.h"

#include "ctl/port_failure.h"
#include "platform/comm/serial_device.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/last_error.h"
#include "receiver/receiver_port.h"
#include "serial/beacon_line.h"

namespace ctl {

namespace {

// DiscardInput reads a few buffers; a pty can hold more than one call takes.
constexpr int kDropPasses = 4;

}  // namespace

ReceiverSession::ReceiverSession() = default;

ReceiverSession::~ReceiverSession() {
    reader.RequestStop();
    if (reader.threadHandle) WaitForThreadEnd(reader.threadHandle, INFINITE);
    ClosePorts();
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
        receiver->samePort = FALSE;
        receiver->outputPort = new kvCReceiverPort(outputWide.c_str(), kBeaconLine.baudRate, kBeaconLine.parity,
                                                   kBeaconLine.byteSize, kBeaconLine.stopBits,
                                                   GENERIC_WRITE);
        if (!OpenPort(receiver->inputPort, ports.input, GENERIC_READ, reason) ||
            !OpenPort(receiver->outputPort, ports.output, GENERIC_WRITE, reason))
            return false;
    }
    DropPendingInput();
    reader.AttachReceiver(receiver.get());
    reader.StartThread();
    return true;
}

// What the receiver sent before we came, possibly a pty buffer full of old
// reports, goes before the reader starts. Read with time-outs that return at
// once, so this takes no time on a silent or a reporting receiver alike
// (the program's DiscardInput waits for the line to fall quiet).
void ReceiverSession::DropPendingInput() {
    kvCNmeaPort* input = receiver->inputPort;
    reader.WithCommandLock([input] {
        COMMTIMEOUTS atOnce{MAXDWORD, 0, 0, kBeaconPortTimeouts.WriteTotalTimeoutMultiplier,
                            kBeaconPortTimeouts.WriteTotalTimeoutConstant};
        if (!input->SetTimeouts(&atOnce)) return;
        for (int pass = 0; pass < kDropPasses; ++pass) input->DiscardInput();
        COMMTIMEOUTS slot = kBeaconPortTimeouts;
        input->SetTimeouts(&slot);
    });
}

BOOL ReceiverSession::CancelFullStatus() {
    return reader.WithCommandLock([this] { return receiver ? receiver->CancelFullStatus() : FALSE; });
}

void ReceiverSession::ClosePorts() {
    if (!receiver) return;
    reader.WithCommandLock([this] {
        if (receiver->outputPort && receiver->outputPort->IsOpen()) receiver->outputPort->Close();
        if (receiver->inputPort && receiver->inputPort->IsOpen()) receiver->inputPort->Close();
    });
}

}  // namespace ctl
