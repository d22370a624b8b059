#pragma once
// The link to the beacon receiver: the output (commands) and the input
// (replies) port, and the receiver's sentences. Both references name one port
// object, unless the user chose separate ports: then the output is a port
// object of its own, opened for writing only, and the input is read only.
// Not locked: the reader thread's locked operations serialise every call.
#include <functional>

#include "receiver/received_sentence.h"
#include "receiver/receiver_protocol.h"
#include "serial/nmea_port.h"

class kvCBeaconReceiver {
public:
    // Creates the port objects, closed, with this name and line.
    kvCBeaconReceiver(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize, DWORD stopBits);
    // The same for a receiver that speaks another protocol (it must outlive
    // the receiver).
    kvCBeaconReceiver(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize, DWORD stopBits,
                      const kvSReceiverProtocol& protocol);
    ~kvCBeaconReceiver();
    kvCBeaconReceiver(const kvCBeaconReceiver&) = delete;
    kvCBeaconReceiver& operator=(const kvCBeaconReceiver&) = delete;

    BOOL TuneAutomatic(DWORD statusInterval);
    BOOL TuneManual(double frequency, LONG bitRate, DWORD statusInterval);
    BOOL RequestFullStatus();
    BOOL CancelFullStatus();
    BOOL WaitForAck();
    // FALSE, outputs untouched, when the input port is missing or closed.
    BOOL ReadSignalStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency, LONG* mskRate);
    // ReadSignalStatus without the open test, for callers that made it under
    // the lock that guards open and close.
    BOOL ReadSignalStatusReply(LONG* signalStrength, LONG* signalToNoise, double* frequency, LONG* mskRate);
    // The 13 fields of "$PCSI,CS0"; texts go to owned slots (AssignText).
    void ReadFullStatus(wchar_t** field1, LONG* field2, double* frequency, wchar_t** field4, LONG* mskRate,
                        wchar_t** field6, LONG* signalStrength, LONG* signalToNoise, wchar_t** field9,
                        LONG* field10, LONG* stationId, wchar_t** field12, LONG* field13);

    // Waits for a reply of the wanted kind and leaves it, parsed, in *reply;
    // FALSE when none came. By default the input port's WaitForReply; the
    // reader thread puts in its own, which keeps queuing sentences while a
    // wait runs.
    using ReplyWait = std::function<BOOL(kvEReceivedKind wanted, kvSReceivedSentence* reply)>;
    void SetReplyWait(ReplyWait wait) { replyWait = std::move(wait); }

    // One port object for both directions, or two. Call under the reader
    // thread's command lock; the output port of separate ports is closed
    // when they become one.
    void SetSamePort(BOOL same);

    // What commands are sent as and how replies are read; set at creation.
    const kvSReceiverProtocol& Protocol() const { return *protocol; }

    BOOL samePort = TRUE;
    kvCNmeaPort* outputPort = nullptr;  // inputPort, or separateOutput
    kvCNmeaPort* inputPort = nullptr;
    // The output port while the ports are separate; it keeps its name meanwhile.
    kvCNmeaPort* separateOutput = nullptr;

private:
    BOOL SendCommand(const wchar_t* sentence);
    BOOL AwaitReply(kvEReceivedKind wanted, kvSReceivedSentence* reply);

    ReplyWait replyWait;
    const kvSReceiverProtocol* protocol;
};
