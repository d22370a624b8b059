/*
 * Carries one receiver link from opening its ports to the release tune and the reader's end. Port
 * opens, closes and mode changes run under the reader thread's command lock, and observers are
 * told only after that lock is released. Each reading, whether waited for, taken from the queue or
 * part of a full status, passes through NoteReading, which stores it and then hands it on. A tune
 * that was sent is remembered, because Release sends it again with status interval 0.
 */
#include "app/beacon_session.h"

#include <algorithm>

#include "app/beacon_manager.h"  // AwaitTuneAcknowledgement
#include "platform/kernel/last_error.h"
#include "platform/kernel/threads.h"
#include "serial/beacon_line.h"

namespace {

// The release tune's interval: the receiver's reports stop.
constexpr DWORD kReleaseStatusInterval = 0;

}  // namespace

kvCBeaconSession::kvCBeaconSession(kvESessionObjects objects, const wchar_t* portName)
    : receiver(portName, kBeaconLine.baudRate, kBeaconLine.parity, kBeaconLine.byteSize, kBeaconLine.stopBits),
      readerThread(objects == kvESessionObjects::Named ? kReaderThreadDoneEvent : nullptr) {
    readerThread.SetPortLostHandler([this] { NotifyPortLost(); });
}

kvCBeaconSession::~kvCBeaconSession() {
    // The stop request comes before the close, so a thread woken by the close finds it already
    // made.
    readerThread.RequestStop();
    // Closed first: that wakes a read the thread waits in at once.
    Close();
    // There is no handle when the reader was never started. Otherwise the wait has no limit,
    // because the thread uses members that are destroyed right after this body.
    if (readerThread.threadHandle) WaitForThreadEnd(readerThread.threadHandle, INFINITE);
}

BOOL kvCBeaconSession::OpenPort(kvCNmeaPort* port, const wchar_t* name, DWORD access, DWORD* error) {
    const BOOL opened = readerThread.WithCommandLock([&] {
        COMMTIMEOUTS timeouts = kBeaconPortTimeouts;
        return port && port->OpenWithTimeouts(name, kBeaconLine.baudRate, kBeaconLine.parity, kBeaconLine.byteSize,
                                              kBeaconLine.stopBits, access, &timeouts);
    });
    // A null port never reaches the open, so it gets a fixed error here instead of whatever last
    // error an earlier call left.
    if (!opened && error) *error = port ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
    return opened;
}

BOOL kvCBeaconSession::Open(const wchar_t* inputName, const wchar_t* outputName, DWORD* error) {
    const BOOL same = outputName == nullptr;
    // The receiver's own second port object serves the separate output.
    readerThread.WithCommandLock([&] { receiver.SetSamePort(same); });
    // Reading the mode back shows whether the switch took effect; if not, no port is opened in the
    // wrong mode.
    if (receiver.samePort != same) {
        if (error) *error = ERROR_NOT_ENOUGH_MEMORY;
        return FALSE;
    }
    // The output is tried only after the input has opened, so *error belongs to the first port
    // that failed.
    const BOOL opened = same ? OpenPort(receiver.inputPort, inputName, GENERIC_READ | GENERIC_WRITE, error)
                             : OpenPort(receiver.inputPort, inputName, GENERIC_READ, error) &&
                                   OpenPort(receiver.outputPort, outputName, GENERIC_WRITE, error);
    if (opened) NotifyPortChanged(TRUE);
    return opened;
}

void kvCBeaconSession::Close() {
    // The input's state is noted before anything closes, so a repeated Close, such as the
    // destructor's after an explicit one, sends no second notice.
    const BOOL wasOpen = readerThread.WithCommandLock([this] {
        const BOOL open = receiver.inputPort && receiver.inputPort->IsOpen();
        if (receiver.outputPort && receiver.outputPort->IsOpen()) receiver.outputPort->Close();
        if (receiver.inputPort && receiver.inputPort->IsOpen()) receiver.inputPort->Close();
        return open;
    });
    if (wasOpen) NotifyPortChanged(FALSE);
}

BOOL kvCBeaconSession::IsOpen() { return readerThread.IsInputOpen(); }

BOOL kvCBeaconSession::StartReader() {
    readerThread.AttachReceiver(&receiver);
    return readerThread.StartThread();
}

void kvCBeaconSession::RequestReaderStop() { readerThread.RequestStop(); }

BOOL kvCBeaconSession::Prepare() { return readerThread.PrepareReceiver(); }

BOOL kvCBeaconSession::SendTune(const kvSTuneRequest& request) {
    // An acknowledgement left from an earlier command could otherwise satisfy AwaitTune for this
    // one.
    readerThread.DropStaleAcknowledgements();
    const BOOL sent = request.automatic
                          ? readerThread.TuneAutomatic(request.statusInterval)
                          : readerThread.TuneManual(request.frequency, request.bitRate, request.statusInterval);
    // A tune that failed to go out leaves lastTune alone. readingLock guards lastTune as well as
    // lastReading.
    if (sent) {
        std::lock_guard lock(readingLock);
        lastTune = request;
    }
    return sent;
}

BOOL kvCBeaconSession::AwaitTune(const kvSTuneRequest& request) {
    return AwaitTuneAcknowledgement(readerThread, request.statusInterval);
}

BOOL kvCBeaconSession::ReadSignalStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency,
                                        LONG* mskRate) {
    const BOOL read = readerThread.ReadSignalStatus(signalStrength, signalToNoise, frequency, mskRate);
    if (read) NoteReading({*signalStrength, *signalToNoise, *frequency, *mskRate, 0, false});
    return read;
}

BOOL kvCBeaconSession::TakeSignalStatus() {
    if (!readerThread.IsInputOpen()) return FALSE;
    kvSReceivedSentence reply;
    // An incomplete sentence counts as none: nothing is stored and no observer hears of it.
    if (!readerThread.TakeQueued(kvEReceivedKind::kSignalStatus, &reply) || !reply.complete) return FALSE;
    const kvSSignalStatus& status = reply.signalStatus;
    NoteReading({status.signalStrength, status.signalToNoise, status.frequency, status.mskRate, 0, false});
    return TRUE;
}

BOOL kvCBeaconSession::RequestFullStatus() { return readerThread.RequestFullStatus(); }

void kvCBeaconSession::ReadFullStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency, LONG* mskRate,
                                      LONG* stationId) {
    readerThread.ReadFullStatus(signalStrength, signalToNoise, frequency, mskRate, stationId);
    if (*stationId != 0) NoteReading({*signalStrength, *signalToNoise, *frequency, *mskRate, *stationId, true});
}

LONG kvCBeaconSession::IdentifyStation(kvSSessionReading* reading) {
    kvSSessionReading full;
    // When the request fails, *reading stays untouched; after a sent request it is filled even if
    // no station was named, with fullStatus false.
    if (!RequestFullStatus()) return 0;
    ReadFullStatus(&full.signalStrength, &full.signalToNoise, &full.frequency, &full.mskRate, &full.stationId);
    full.fullStatus = full.stationId != 0;
    if (reading) *reading = full;
    return full.stationId;
}

BOOL kvCBeaconSession::Release() {
    kvSTuneRequest release;
    {
        // Copied out under the lock, because Tune reaches SendTune, which takes the same
        // non-recursive mutex.
        std::lock_guard lock(readingLock);
        release = lastTune;
    }
    release.statusInterval = kReleaseStatusInterval;
    const BOOL prepared = Prepare();
    // Tune stands first in the condition, so the release goes out even when Prepare failed. After
    // a manual tune with interval 1, the same frequency and rate are sent with interval 0.
    return Tune(release) && prepared;
}

kvSSessionReading kvCBeaconSession::LastReading() const {
    std::lock_guard lock(readingLock);
    return lastReading;
}

void kvCBeaconSession::AddObserver(kvIBeaconSessionObserver* observer) {
    std::lock_guard lock(observersLock);
    observers.push_back(observer);
}

void kvCBeaconSession::RemoveObserver(kvIBeaconSessionObserver* observer) {
    std::lock_guard lock(observersLock);
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

// Returns a copy, so callbacks run without observersLock and may add or remove observers
// themselves.
std::vector<kvIBeaconSessionObserver*> kvCBeaconSession::Observers() {
    std::lock_guard lock(observersLock);
    return observers;
}

// Stored before the observers are told, so one that calls LastReading gets this reading or a newer
// one; the lock is released first because LastReading takes it too.
void kvCBeaconSession::NoteReading(const kvSSessionReading& reading) {
    {
        std::lock_guard lock(readingLock);
        lastReading = reading;
    }
    for (kvIBeaconSessionObserver* observer : Observers()) observer->ReadingTaken(reading);
}

void kvCBeaconSession::NotifyPortChanged(BOOL open) {
    for (kvIBeaconSessionObserver* observer : Observers()) observer->PortChanged(open);
}

void kvCBeaconSession::NotifyPortLost() {
    for (kvIBeaconSessionObserver* observer : Observers()) observer->PortLost();
}
