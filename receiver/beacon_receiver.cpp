/*
 * Turns tune and status requests into sentences on the output port, and replies on the input port
 * into numbers and texts. Commands are built from the protocol's formats and leave through
 * SendCommand; replies come in through AwaitReply. Sending and waiting are separate calls: a tune
 * or a status request returns once its sentence is written, and the caller then asks for the
 * acknowledgement or the reply itself.
 */
#include "receiver/beacon_receiver.h"

#include <iterator>
#include <new>

#include "platform/comm/serial_device.h"
#include "platform/kernel/machine_numbers.h"
#include "receiver/receiver_port.h"

namespace {

// Room for the longest command (the manual tune with a large frequency).
constexpr std::size_t kCommandCapacity = 128;

}  // namespace

kvCBeaconReceiver::kvCBeaconReceiver(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize,
                                     DWORD stopBits)
    : kvCBeaconReceiver(name, baudRate, parity, byteSize, stopBits, BeaconReceiverProtocol()) {}

kvCBeaconReceiver::kvCBeaconReceiver(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize,
                                     DWORD stopBits, const kvSReceiverProtocol& protocol)
    : protocol(&protocol) {
    // An allocation that fails gives a null pointer instead of an exception, which is why the
    // methods below test the ports before use. The first object can both read and write, so it can
    // serve both directions.
    auto* port =
        new (std::nothrow) kvCReceiverPort(name, baudRate, parity, byteSize, stopBits, GENERIC_READ | GENERIC_WRITE);
    outputPort = port;
    inputPort = port;
    separateOutput =
        new (std::nothrow) kvCReceiverPort(name, baudRate, parity, byteSize, stopBits, GENERIC_WRITE);
}

kvCBeaconReceiver::~kvCBeaconReceiver() {
    // inputPort and separateOutput own the two objects. outputPort only points at one of them, so
    // deleting it as well would free that object twice.
    delete inputPort;
    delete separateOutput;
    inputPort = nullptr;
    outputPort = nullptr;
    separateOutput = nullptr;
}

// Only outputPort moves; inputPort names the same object throughout. Nothing is opened here, so
// after a change to separate ports the output must be opened before commands can go out.
void kvCBeaconReceiver::SetSamePort(BOOL same) {
    // Without the second port object there is only the one port.
    if (!same && !separateOutput) return;
    // The port is closed but the object is kept, ready for a later change back to separate ports.
    if (same && separateOutput && separateOutput->IsOpen()) separateOutput->Close();
    samePort = same ? TRUE : FALSE;
    outputPort = samePort ? inputPort : separateOutput;
}

// Commands go through outputPort alone, so they follow SetSamePort without knowing which object is
// in use.
BOOL kvCBeaconReceiver::SendCommand(const wchar_t* sentence) {
    if (!outputPort) return FALSE;
    return outputPort->WriteLine(sentence);
}

BOOL kvCBeaconReceiver::TuneAutomatic(DWORD statusInterval) {
    if (statusInterval > protocol->maxStatusInterval) return FALSE;
    wchar_t sentence[kCommandCapacity];
    // A negative result means the sentence was not made, so nothing is sent rather than part of a
    // command.
    if (FormatWideC(sentence, std::size(sentence), protocol->tuneAutomatic.format, static_cast<int>(statusInterval)) < 0)
        return FALSE;
    return SendCommand(sentence);
}

BOOL kvCBeaconReceiver::TuneManual(double frequency, LONG bitRate, DWORD statusInterval) {
    if (statusInterval > protocol->maxStatusInterval) return FALSE;
    wchar_t sentence[kCommandCapacity];
    // The receiver reads a decimal point whatever the user's locale.
    if (FormatWideC(sentence, std::size(sentence), protocol->tuneManual.format, frequency, static_cast<int>(bitRate),
                    static_cast<int>(statusInterval)) < 0)
        return FALSE;
    return SendCommand(sentence);
}

BOOL kvCBeaconReceiver::RequestFullStatus() { return SendCommand(protocol->requestFullStatus.format); }

BOOL kvCBeaconReceiver::CancelFullStatus() { return SendCommand(protocol->cancelFullStatus.format); }

BOOL kvCBeaconReceiver::AwaitReply(kvEReceivedKind wanted, kvSReceivedSentence* reply) {
    // A wait that was set replaces everything below, the parsing and the check of the kind
    // included, so it must itself deliver a parsed reply of the wanted kind.
    if (replyWait) return replyWait(wanted, reply);
    const wchar_t* name = ReplyName(*protocol, wanted);
    wchar_t text[kReplyCapacity];
    // The order matters: text is filled by WaitForReply and may be parsed only after that
    // succeeded. inputPort is used without a test here, so each caller checks it first.
    return inputPort->WaitForReply(name, text, std::size(text)) && ParseReceivedSentence(*protocol, text, reply) &&
           reply->kind == wanted;
}

BOOL kvCBeaconReceiver::WaitForAck() {
    if (!inputPort) return FALSE;
    kvSReceivedSentence reply;
    // Only the arrival counts; the parsed reply is dropped.
    return AwaitReply(kvEReceivedKind::kAcknowledgement, &reply);
}

BOOL kvCBeaconReceiver::ReadSignalStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency,
                                         LONG* mskRate) {
    if (!inputPort || !inputPort->IsOpen()) return FALSE;
    return ReadSignalStatusReply(signalStrength, signalToNoise, frequency, mskRate);
}

// $CRMSS,27,18,313.0,100*4A : strength, SNR, kHz, bit rate.
BOOL kvCBeaconReceiver::ReadSignalStatusReply(LONG* signalStrength, LONG* signalToNoise, double* frequency,
                                              LONG* mskRate) {
    if (!inputPort) return FALSE;
    kvSReceivedSentence reply;
    const bool got = AwaitReply(kvEReceivedKind::kSignalStatus, &reply);
    // No reply reads as zeros, so a failed read clears all four.
    const kvSSignalStatus status = got ? reply.signalStatus : kvSSignalStatus{};
    *signalStrength = status.signalStrength;
    *signalToNoise = status.signalToNoise;
    *frequency = status.frequency;
    *mskRate = status.mskRate;
    // A reply that came but is not complete still has its numbers stored above, yet gives FALSE.
    // Callers must go by the result, not by whether the numbers are zero.
    return got && reply.complete ? TRUE : FALSE;
}

// $PCSI,CS0 followed by 13 fields; field 3 is the frequency in kHz, 5 the MSK
// bit rate, 7 the signal strength, 8 the SNR and 11 the station identifier.
void kvCBeaconReceiver::ReadFullStatus(wchar_t** field1, LONG* field2, double* frequency, wchar_t** field4,
                                       LONG* mskRate, wchar_t** field6, LONG* signalStrength, LONG* signalToNoise,
                                       wchar_t** field9, LONG* field10, LONG* stationId, wchar_t** field12,
                                       LONG* field13) {
    // Without an input port the caller's values stay as they were, whereas a wait that brings no
    // reply overwrites all 13.
    if (!inputPort) return;
    kvSReceivedSentence reply;
    // Missing fields, or no reply, read as empty texts, 0 and 0.0.
    const kvSFullStatus status =
        AwaitReply(kvEReceivedKind::kFullStatus, &reply) ? reply.fullStatus : kvSFullStatus{};
    // The text pointers belong to the local status and are good only until this method returns.
    AssignText(field1, status.field1.c_str());
    AssignText(field4, status.field4.c_str());
    AssignText(field6, status.field6.c_str());
    AssignText(field9, status.field9.c_str());
    AssignText(field12, status.field12.c_str());
    *field2 = status.field2;
    *frequency = status.frequency;
    *mskRate = status.mskRate;
    *signalStrength = status.signalStrength;
    *signalToNoise = status.signalToNoise;
    *field10 = status.field10;
    *stationId = status.stationId;
    *field13 = status.field13;
}
