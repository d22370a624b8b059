#pragma once
// One beacon session: the link to one receiver (one port, or an input and an
// output), the reader thread on it and what was last read from it. The
// controller drives its receiver through one; ostrel-ctl through another, so
// both run the same sequences. Two sessions on two ports work side by side in
// one process: only a session made with kvESessionObjects::Named makes the
// named objects (the reader's done event), and a session publishes nothing.
//
// Observers hear of each reading taken and of the port opening, closing or
// going away. They are called on the thread that caused it (the reader
// thread when the device went away) with no session lock held, and are added
// before the reader starts.
//
// Locks: every receiver access goes through the reader thread's locks;
// readingLock guards only the last reading, and observersLock only the list.
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/kernel/win_types.h"
#include "receiver/beacon_receiver.h"
#include "receiver/reader_thread.h"

// The done event of the program's reader thread, opened by name at stop.
inline constexpr wchar_t kReaderThreadDoneEvent[] = L"Beacon_Reader_Thread_Done";

enum class kvESessionObjects { Named, None };

// What the receiver reported last: its signal status, and after a full
// status the station it named.
struct kvSSessionReading {
    LONG signalStrength = 0;
    LONG signalToNoise = 0;
    double frequency = 0.0;
    LONG mskRate = 0;
    LONG stationId = 0;
    bool fullStatus = false;
};

// A tune: automatic search, or a frequency and rate; with the status interval.
struct kvSTuneRequest {
    bool automatic = true;
    double frequency = 0.0;
    LONG bitRate = 0;
    DWORD statusInterval = 1;
};

class kvIBeaconSessionObserver {
public:
    virtual ~kvIBeaconSessionObserver() = default;
    virtual void ReadingTaken(const kvSSessionReading& reading) { (void)reading; }
    // Opened or closed through the session.
    virtual void PortChanged(BOOL open) { (void)open; }
    // The reader closed the port because the device went away.
    virtual void PortLost() {}
};

class kvCBeaconSession {
public:
    explicit kvCBeaconSession(kvESessionObjects objects, const wchar_t* portName = L"COM4:");
    // Closes the ports (a read in progress returns at once) and ends the reader.
    ~kvCBeaconSession();
    kvCBeaconSession(const kvCBeaconSession&) = delete;
    kvCBeaconSession& operator=(const kvCBeaconSession&) = delete;

    // Opens inputName for reading and writing, or with outputName as well,
    // inputName for reading and outputName for writing, as the Configure
    // page's port slots open them, under the command lock. FALSE with the
    // system's error in *error when one fails; what opened stays open.
    BOOL Open(const wchar_t* inputName, const wchar_t* outputName, DWORD* error);
    void Close();
    BOOL IsOpen();
    // Attaches the receiver and starts the reader thread.
    BOOL StartReader();
    void RequestReaderStop();
    HANDLE ReaderThreadHandle() const { return readerThread.threadHandle; }

    // Pending input dropped and the full status withdrawn.
    BOOL Prepare();
    // Sends the tune (a queued acknowledgement of an earlier command dropped
    // first); AwaitTune then waits for its acknowledgement.
    BOOL SendTune(const kvSTuneRequest& request);
    BOOL AwaitTune(const kvSTuneRequest& request);
    BOOL Tune(const kvSTuneRequest& request) { return SendTune(request) && AwaitTune(request); }
    BOOL ReadSignalStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency, LONG* mskRate);
    // The newest signal status already queued, without waiting; observers
    // hear of it as of any reading. FALSE when none was queued.
    BOOL TakeSignalStatus();
    // Asks for the full status and reads it; the station identifier is 0
    // when none came.
    BOOL RequestFullStatus();
    void ReadFullStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency, LONG* mskRate,
                        LONG* stationId);
    // The station the receiver names in its full status, 0 for none.
    LONG IdentifyStation(kvSSessionReading* reading);
    // The release at the end: prepared, then the last tune sent (automatic
    // search when none was) again with the receiver's reports stopped.
    BOOL Release();

    kvSSessionReading LastReading() const;
    // When the last whole signal-status sentence arrived (or the reader first
    // read the current device): what the staleness rule counts from.
    std::chrono::steady_clock::time_point LastSignalStatus() const { return readerThread.LastSignalStatus(); }
    void AddObserver(kvIBeaconSessionObserver* observer);
    void RemoveObserver(kvIBeaconSessionObserver* observer);

    // Declared in this order, so the reader ends before the receiver goes.
    kvCBeaconReceiver receiver;
    kvCBeaconReaderThread readerThread;

private:
    BOOL OpenPort(kvCNmeaPort* port, const wchar_t* name, DWORD access, DWORD* error);
    void NoteReading(const kvSSessionReading& reading);
    void NotifyPortChanged(BOOL open);
    void NotifyPortLost();
    std::vector<kvIBeaconSessionObserver*> Observers();

    mutable std::mutex readingLock;
    kvSSessionReading lastReading;
    kvSTuneRequest lastTune;
    std::mutex observersLock;
    std::vector<kvIBeaconSessionObserver*> observers;
};
