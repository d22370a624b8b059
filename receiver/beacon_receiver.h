#pragma once
// The link to the beacon receiver: one port object behind both the output
// (commands) and the input (replies) reference, and the receiver's sentences.
// Not locked: the reader thread's locked operations serialise every call.
#include <functional>

#include "serial/nmea_port.h"

class kvCBeaconReceiver {
public:
    // Creates the one port object, closed, with this name and line.
    kvCBeaconReceiver(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize, DWORD stopBits);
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

    // Waits for a line that holds pattern and leaves the text from the pattern
    // on in reply (empty when none came). By default the input port's
    // WaitForReply; the reader thread puts in its own, which keeps queuing
    // sentences while a wait runs.
    using ReplyWait = std::function<BOOL(const wchar_t* pattern, wchar_t* reply, unsigned capacity)>;
    void SetReplyWait(ReplyWait wait) { replyWait = std::move(wait); }

    BOOL samePort = TRUE;
    kvCNmeaPort* outputPort = nullptr;
    kvCNmeaPort* inputPort = nullptr;

private:
    BOOL SendCommand(const wchar_t* sentence);
    BOOL AwaitReply(const wchar_t* pattern, wchar_t* reply, unsigned capacity);
    // As the port's ReadFields, through AwaitReply.
    BOOL ReadReplyFields(const wchar_t* pattern, kvCStringList** list);

    ReplyWait replyWait;
};
