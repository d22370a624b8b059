// The controller's lifecycle: construction, Initialize, Start, Stop, destruction,
// and the thin operations that forward to the reader thread.
//
// Start loads the catalogue and the settings, then starts the status thread
// and the reader thread; the receiver's port stays closed until the
// Configuration page opens it. Stop retunes the receiver with status interval
// 0, asks both threads to end and waits for their done events (2000 ms each),
// closes the port and empties the catalogue.
//
// A thread that has not ended after its 2000 ms wait would otherwise go on
// using the port and the catalogue that Stop releases. So after closing the
// port (which wakes a read in progress at once) Stop also waits for each
// thread's real return. That wait is bounded: a reader pass is one bounded
// read plus 100 ms, and a poll is at most two bounded sentence waits. The
// destructor does the same for a controller that was started but not
// stopped, so no thread runs on into destroyed members at process exit.
#include "app/beacon_manager.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "app/start_refusal.h"
#include "app/wait_cursor.h"
#include "platform/kernel/events.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/named_objects.h"
#include "platform/kernel/threads.h"
#include "platform/storage/serial_by_id.h"
#include "res/resource_ids.h"

namespace {

constexpr wchar_t kStatusThreadDoneEvent[] = L"Beacon_Status_Thread_Done";
constexpr DWORD kThreadDoneWaitMs = 2000;
constexpr int kTextBufferCharacters = 256;

// Closes a handle at the end of its scope.
class kvCScopedHandle {
public:
    explicit kvCScopedHandle(HANDLE handle) : handle(handle) {}
    ~kvCScopedHandle() {
        if (handle) CloseHandle(handle);
    }
    kvCScopedHandle(const kvCScopedHandle&) = delete;
    kvCScopedHandle& operator=(const kvCScopedHandle&) = delete;
    HANDLE Get() const { return handle; }

private:
    HANDLE handle;
};

// Asks one worker to end and waits up to 2000 ms for its done event, opened by
// name (the worker created it). A worker that has already returned - its
// monitor may have been ended from outside, and someone else may have taken
// the auto-reset event - is not waited for.
template <typename RequestStop>
void RequestEndAndWait(const wchar_t* doneEventName, HANDLE thread, RequestStop requestStop) {
    kvCScopedHandle doneEvent(CreateEventW(nullptr, FALSE, FALSE, doneEventName));
    requestStop();
    if (WaitForThreadEnd(thread, 0)) return;
    WaitForSingleObject(doneEvent.Get(), kThreadDoneWaitMs);
}

void ReplaceCaption(kvCBeaconManager& manager, const wchar_t* text) {
    std::size_t length = std::wcslen(text);
    wchar_t* copy = new (std::nothrow) wchar_t[length + 1];
    if (!copy) return;
    std::wmemcpy(copy, text, length + 1);
    delete[] manager.caption;
    manager.caption = copy;
}

}  // namespace

kvCBeaconManager::kvCBeaconManager()
    : statusThread([this] { PollStatus(); }),
      staleStatusTimer(
          kStatusSilence, [this] { return LastReport(); }, [this] { CheckStatusSilence(); }) {
    session.AddObserver(&portLossObserver);
    session.AddObserver(&reportFeed);
    textBuffer = new (std::nothrow) wchar_t[kTextBufferCharacters];
    textBufferSize = textBuffer ? kTextBufferCharacters : 0;
    caption = new (std::nothrow) wchar_t[1]{L'\0'};
}

kvCBeaconManager::~kvCBeaconManager() {
    // Only a controller that was never stopped still has threads here.
    EndWorkerThreads(FALSE);
    // The observer goes before the session, which closes its ports last.
    session.RemoveObserver(&portLossObserver);
    session.RemoveObserver(&reportFeed);
    textBufferSize = 0;
    delete[] textBuffer;
    textBuffer = nullptr;
    delete[] caption;
    caption = nullptr;
    shell.reset();
}

kvCBeaconManager& BeaconManager() {
    static kvCBeaconManager manager;
    return manager;
}

BOOL kvCBeaconManager::Initialize(HINSTANCE moduleInstance, HWND window) {
    instance = moduleInstance;
    mainWindow = window;
    if (LoadText(IDS_CAPTION) != 0) ReplaceCaption(*this, textBuffer);

    instanceMutex = CreateMutexW(nullptr, TRUE, kInstanceMutexName);
    if (!instanceMutex) {
        NoteStartRefusal(kvEStartRefusal::NoInstanceMutex, GetLastError());
        return FALSE;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another instance runs: leave it alone; the frontend says so.
        NoteStartRefusal(kvEStartRefusal::AlreadyRunning, NamedMutexOwnerProcess(kInstanceMutexName));
        ReleaseMutex(instanceMutex);
        CloseHandle(instanceMutex);
        instanceMutex = nullptr;
        return FALSE;
    }
    // A receiver plugged in since the last run becomes a port.
    LinkNewSerialPorts();
    // Without a shell there are no pages to make.
    if (shell && !shell->CreatePages()) return FALSE;
    Start();
    return TRUE;
}

BOOL kvCBeaconManager::Start() {
    running = TRUE;
    catalogue.SetMessageContext(shell.get(), &caption);
    LoadSiteList();  // without a site file the catalogue stays empty
    GetRegistrySettings();
    statusThread.WatchReports(readerThread.SignalStatusEvent());  // a reading per report, when it comes
    statusThreadStarted = statusThread.StartThread();
    readerThreadStarted = session.StartReader();
    staleStatusTimer.Start();
    return readerThreadStarted;
}

BOOL kvCBeaconManager::Stop() {
    kvCWaitCursor busy(*this);
    if (!running) return 0;
    running = FALSE;
    ReleaseReceiver();  // fails quietly when the port is closed
    EndWorkerThreads(TRUE);
    ClearSiteList();
    return 0;
}

void kvCBeaconManager::EndWorkerThreads(BOOL closePorts) {
    staleStatusTimer.Stop();
    if (workerThreadsEnded || (!statusThreadStarted && !readerThreadStarted)) return;
    workerThreadsEnded = TRUE;
    if (statusThreadStarted)
        RequestEndAndWait(kStatusThreadDoneEvent, statusThread.threadHandle, [this] { statusThread.RequestStop(); });
    if (readerThreadStarted)
        RequestEndAndWait(kReaderThreadDoneEvent, readerThread.threadHandle, [this] { session.RequestReaderStop(); });
    if (closePorts) CloseReceiverPorts();
    WaitForThreadEnd(statusThread.threadHandle, INFINITE);
    WaitForThreadEnd(readerThread.threadHandle, INFINITE);
}

// Under the command lock, as the port slots close it, so no command or
// discard of the other thread races the close.
void kvCBeaconManager::CloseReceiverPorts() { session.Close(); }

void kvCBeaconManager::kvCPortLossObserver::PortLost() {
    if (manager.shell) manager.shell->PortClosed();
}

BOOL kvCBeaconManager::ReleaseReceiver() {
    BOOL prepared = PrepareReceiver();
    BOOL tuned = Tune(0);
    return prepared && tuned;
}

BOOL kvCBeaconManager::IsLinkOpen() { return session.IsOpen(); }

BOOL kvCBeaconManager::PrepareReceiver() { return session.Prepare(); }

BOOL kvCBeaconManager::ReadSignalStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency,
                                        LONG* mskRate) {
    if (activePage != kStatusActive) return FALSE;  // status is read only while the Status page is shown
    return session.ReadSignalStatus(signalStrength, signalToNoise, frequency, mskRate);
}

BOOL kvCBeaconManager::ReadFullStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency, LONG* mskRate,
                                      LONG* stationId) {
    if (activePage != kStatusActive) return FALSE;
    session.ReadFullStatus(signalStrength, signalToNoise, frequency, mskRate, stationId);
    return TRUE;  // the caller judges the reply by the station identifier
}

void kvCBeaconManager::NotifySiteChanged() {
    if (shell) shell->SiteChanged();
}

void kvCBeaconManager::CheckStatusSilence() {
    // The History page moves on through a silence or a closed port too: its
    // time axis ends now, and the span without reports shows empty.
    if (activePage == kHistoryActive && shell) shell->HistoryChanged();
    // IsLinkOpen takes the command lock, so it comes before the state lock.
    if (activePage != kStatusActive || !IsLinkOpen()) return;
    {
        std::lock_guard lock(stateLock);
        // Under the lock a poll takes to record a report, so a report read
        // just now is never marked stale.
        const auto silent = std::chrono::steady_clock::now() - LastReport();
        if (statusStale || silent < kStatusSilence) return;
        statusStale = TRUE;
        locked = FALSE;
    }
    NotifyStatusChanged();
}

void kvCBeaconManager::StatusPageShown() {
    activePage = kStatusActive;
    NoteReading();
    CheckStatusSilence();
}

void kvCBeaconManager::NoteReading() { lastReading = std::chrono::steady_clock::now().time_since_epoch().count(); }

std::chrono::steady_clock::time_point kvCBeaconManager::LastReport() const {
    const std::chrono::steady_clock::time_point reading{std::chrono::steady_clock::duration(lastReading.load())};
    return std::min(session.LastSignalStatus(), reading);
}

void kvCBeaconManager::NotifyStatusChanged() {
    if (shell) shell->StatusChanged();
}

int kvCBeaconManager::LoadText(UINT id) {
    if (!shell || !textBuffer) return 0;
    return shell->LoadText(id, textBuffer, textBufferSize);
}
