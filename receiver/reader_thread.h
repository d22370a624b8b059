#pragma once
// The sentence reader thread and gatekeeper of the receiver. See the essay at
// the top of reader_thread.cpp for the locks and who holds them.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/kernel/threads.h"
#include "receiver/beacon_receiver.h"
#include "receiver/sentence_assembly.h"
#include "serial/string_list.h"

class kvCBeaconReaderThread {
public:
    kvCBeaconReaderThread();
    // A tool that reads the receiver beside the program's own processes
    // passes nullptr: its done event is then unnamed, so its end is never
    // taken for the program's reader ending.
    explicit kvCBeaconReaderThread(const wchar_t* doneEventName);
    // Stops the thread and waits for it, so it never outlives the object.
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
    // Before a tune goes out: a queued acknowledgement answers an earlier
    // command and must not pass for this one's.
    void DropStaleAcknowledgements();
    BOOL RequestFullStatus();
    BOOL PrepareReceiver();
    void DiscardInput();
    BOOL WaitForAck();
    // Looks once, without waiting, for an acknowledgement among the queued
    // sentences; it takes what one pass of WaitForAck would take.
    BOOL TakeQueuedAck();
    // The same for any kind of reply: what one pass of a wait for it takes.
    // For a caller that waits in its own way (on a deadline and a signal).
    BOOL TakeQueued(kvEReceivedKind wanted, kvSReceivedSentence* reply);
    // Waits up to timeoutMs for a reply of that kind and takes it as a reply
    // wait does; wakes when it is queued. Other sentences arriving meanwhile
    // do not lengthen the wait.
    BOOL WaitForReply(kvEReceivedKind wanted, kvSReceivedSentence* reply, DWORD timeoutMs);
    BOOL ReadSignalStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency, LONG* mskRate);
    void ReadFullStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency, LONG* mskRate,
                        LONG* stationId);

    // Runs `action` under the command lock. Whoever opens or closes the
    // receiver's port while the thread runs does it through here, so the
    // thread's open test and its taking of the device handle never race it,
    // and a thread asleep for want of a port wakes when one opens.
    template <typename Action>
    auto WithCommandLock(Action action) {
        kvCCriticalSectionLock lock(commandLock);
        struct kvCWakeOnOpen {
            kvCBeaconReaderThread& thread;
            ~kvCWakeOnOpen() { thread.WakeIfPortOpened(); }
        } wake{*this};
        return action();
    }

    // Sentence assembly on one received chunk (the thread calls it per read):
    // whole sentences are checked and queued, the others dropped and counted.
    void ProcessReceivedBytes(const BYTE* bytes, DWORD count);

    // Called on the reader thread after it closed the receiver's port because
    // the device went away (a read failed with the device not connected).
    void SetPortLostHandler(std::function<void()> handler);
    // Called on the reader thread with every chunk read, before it is
    // assembled (a capture records them). Set before the thread starts.
    void SetReceivedBytesTap(std::function<void(const BYTE* bytes, DWORD count)> tap);
    // When the last complete signal-status sentence was queued, or when the
    // thread first read the current device, whichever is later.
    std::chrono::steady_clock::time_point LastSignalStatus() const;
    // Set (auto-reset) once a chunk that held a complete signal-status
    // sentence is queued; the status monitor waits on it. Owned by the
    // thread object.
    HANDLE SignalStatusEvent() const { return reportEvent; }
    // Sentences dropped so far: wrong checksum, or cut short by a '$'.
    unsigned DroppedSentences() const { return droppedSentences; }
    // How often the thread has looked for an open port to read; it looks
    // once per read, and while no port is open only when one opens.
    unsigned long PortLooks() const { return portLooks; }

    kvCStringList** sentenceQueue = nullptr;
    HANDLE threadHandle = nullptr;
    HANDLE doneEvent = nullptr;
    std::atomic<BOOL> running{TRUE};
    std::atomic<kvCBeaconReceiver*> receiver{nullptr};
    CRITICAL_SECTION queueLock;
    CRITICAL_SECTION commandLock;
    // One reply wait at a time, for the whole wait; taken before queueLock.
    CRITICAL_SECTION replyLock;
    // The text being received; only the reader thread touches it.
    kvCSentenceAssembler assembly;

private:
    // Under commandLock, after anything done with it.
    void WakeIfPortOpened();
    HANDLE TakeDeviceToRead();
    bool ReadWhenBytesArrive(HANDLE device);
    // Closes the receiver's port when it is still on device, and says why.
    void CloseLostDevice(HANDLE device);
    void QueueSentence(const wchar_t* text);
    void DropSentence(const wchar_t* text, const wchar_t* reason);
    void NoteSignalStatus();
    // The receiver's reply wait while attached (see reader_thread.cpp).
    BOOL AwaitReply(kvEReceivedKind wanted, kvSReceivedSentence* reply);
    // Under replyLock: takes the wanted reply, waiting for arrivals until deadline.
    BOOL TakeArriving(kvEReceivedKind wanted, kvSReceivedSentence* reply,
                      std::chrono::steady_clock::time_point deadline);

    kvCStringList* queueHead = nullptr;
    // Auto-reset; set by RequestStop, and when a port opens while the thread
    // sleeps without one. Only the thread waits on it.
    HANDLE wake = nullptr;
    // Under commandLock: the thread found no open port and sleeps on `wake`.
    bool awaitingPort = false;
    std::atomic<unsigned long> portLooks{0};
    HANDLE reportEvent = nullptr;
    // A complete signal status came in the chunk being handled.
    bool reportInChunk = false;
    // The device whose read time-outs the thread bounded last.
    HANDLE boundedDevice = nullptr;
    std::atomic<std::chrono::steady_clock::rep> lastSignalStatus{0};
    std::atomic<unsigned> droppedSentences{0};
    // Sentences queued so far, counted under queueLock; a wait sleeps on
    // arrivalChanged until the count moves past what it last looked at.
    std::atomic<unsigned long> arrivals{0};
    std::mutex arrivalMutex;
    std::condition_variable arrivalChanged;
    int sleepingWaits = 0;  // under arrivalMutex
    // Set before the thread starts; called on the reader thread.
    std::function<void()> portLost;
    std::function<void(const BYTE*, DWORD)> bytesTap;
};
