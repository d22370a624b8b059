#pragma once
// The sentence reader thread and gatekeeper of the receiver. See the essay at
// the top of reader_thread.cpp for the locks and who holds them.
#include <atomic>

#include "platform/kernel/threads.h"
#include "receiver/beacon_receiver.h"
#include "serial/string_list.h"

class kvCBeaconReaderThread {
public:
    kvCBeaconReaderThread();
    virtual ~kvCBeaconReaderThread();
    kvCBeaconReaderThread(const kvCBeaconReaderThread&) = delete;
    kvCBeaconReaderThread& operator=(const kvCBeaconReaderThread&) = delete;

    virtual DWORD Execute();

    BOOL StartThread();
    void RequestStop();
    void AttachReceiver(kvCBeaconReceiver* receiver);

    BOOL IsInputOpen();
    BOOL TuneAutomatic(DWORD statusInterval);
    BOOL TuneManual(double frequency, LONG bitRate, DWORD statusInterval);
    BOOL RequestFullStatus();
    BOOL PrepareReceiver();
    void DiscardInput();
    BOOL WaitForAck();
    BOOL ReadSignalStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency, LONG* mskRate);
    void ReadFullStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency, LONG* mskRate,
                        LONG* stationId);

    // Runs `action` under the command lock: the port slots open and close the
    // receiver's port through it, so no read or command races the close.
    template <typename Action>
    auto WithCommandLock(Action action) {
        kvCCriticalSectionLock lock(commandLock);
        return action();
    }

    // Sentence assembly on one received chunk (the thread calls it per read).
    void ProcessReceivedBytes(const BYTE* bytes, DWORD count);
    static DWORD TakeSentencePiece(const BYTE* bytes, DWORD count, wchar_t* piece, DWORD capacity, BOOL* split);

    kvCStringList** sentenceQueue = nullptr;
    HANDLE threadHandle = nullptr;
    HANDLE doneEvent = nullptr;
    std::atomic<BOOL> running{TRUE};
    kvCBeaconReceiver* receiver = nullptr;
    CRITICAL_SECTION queueLock;
    CRITICAL_SECTION commandLock;
};
