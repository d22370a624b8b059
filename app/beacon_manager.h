#pragma once
// The controller: the one object that holds the settings, the site catalogue,
// the receiver link, both worker threads, the receiver state last reported
// and the page objects. One instance per process, BeaconManager(),
// built on first use (the program touches it before WinMain; a test after it
// has set up its own prefix, since the named events live in the prefix).
//
// Threads. The user-interface thread runs Start, Stop, Tune, the settings and
// the pages; the status thread runs PollStatus. Receiver access is serialised
// by the reader thread's locks. What the controller itself keeps is guarded so:
//
//   * stateLock guards currentSite and the receiver state (frequency, mskRate,
//     signalToNoise, signalStrength, locked, statusStale, stationHeard). Every reader and writer takes it,
//     pages included:
//         std::lock_guard lock(BeaconManager().stateLock);
//         ... read or change currentSite / frequency / mskRate / ...
//     Hold it only to copy values in or out: never across a receiver call, a
//     message box, a Tune or any other wait, or the other thread stalls with it.
//     It is recursive, so SelectSiteById may be called with it held.
//   * tuneMode, activePage and running are atomics and need no lock.
//   * The catalogue is filled by Start before the threads run and emptied by
//     Stop only after both threads have really ended, so in between it is only
//     read and takes no lock.
//   * instance, mainWindow, shell, textBuffer and caption are set on the user-interface
//     thread before Start; textBuffer is used by that thread only.
//   * Stop asks both threads to end, waits for their done events, closes the
//     port (a read in progress returns at once; the port object itself lives
//     as long as the controller, and a closed port refuses every use) and then
//     waits for both threads' real end before it empties the catalogue. Their
//     waits are bounded, so Stop is too. The destructor ends the threads of a
//     controller that was started but never stopped, so no thread outlives the
//     members it uses.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "app/beacon_session.h"
#include "app/beacon_shell.h"
#include "app/report_feed.h"
#include "app/signal_history.h"
#include "app/stale_status_timer.h"
#include "app/status_publisher.h"
#include "platform/kernel/win_types.h"
#include "receiver/beacon_receiver.h"
#include "receiver/reader_thread.h"
#include "receiver/status_thread.h"
#include "sites/beacon_site.h"
#include "sites/site_catalogue.h"
#include "sites/site_choice.h"

class kvCTunePage;
class kvCStatusPage;
class kvCConfigPage;
class kvCHistoryPage;

// tuneMode: how Tune tunes. The numbers are stored as "TuneMode"; any value
// other than these two first ones also tunes by site.
enum kvETuneMode : LONG { kTuneAutomatic = 0, kTuneByFrequency = 1, kTuneBySite = 2 };

// activePage: the number each page stores when it is shown (not its place on
// the sheet). The controller's readings are taken only while it is
// kStatusActive; the history and status.json follow every page.
enum kvEActivePage : LONG { kConfigurationActive = 0, kStatusActive = 1, kTuneActive = 2, kHistoryActive = 3 };

// A signal-to-noise ratio from this on is a lock, below it none.
constexpr LONG kLockThreshold = 7;
constexpr bool IsLock(LONG signalToNoise) { return signalToNoise >= kLockThreshold; }

// The single-instance mutex: one running controller per prefix.
inline constexpr const wchar_t* kInstanceMutexName = L"_____OSTREL_____";

// The registry key of the settings, under HKEY_LOCAL_MACHINE.
inline constexpr wchar_t kSettingsKey[] = L"\\Software\\Korvex\\Ostrel";

class kvCBeaconManager {
public:
    kvCBeaconManager();
    ~kvCBeaconManager();
    kvCBeaconManager(const kvCBeaconManager&) = delete;
    kvCBeaconManager& operator=(const kvCBeaconManager&) = delete;

    // Takes the caption, the single-instance mutex and (through the shell)
    // the page objects, then starts. FALSE when another instance runs or the
    // pages cannot be made.
    BOOL Initialize(HINSTANCE instance, HWND mainWindow);
    BOOL Start();
    BOOL Stop();

    void GetRegistrySettings();
    // All nine values in one replacement of the registry file, or none. FALSE
    // when they could not be saved, with the reason in failure (when given).
    BOOL SaveRegistrySettings(std::wstring* failure = nullptr);
    DWORD ReadRegistryDword(const wchar_t* subKey, const wchar_t* valueName, DWORD defaultValue);
    wchar_t* ReadRegistryString(const wchar_t* subKey, const wchar_t* valueName, const wchar_t* defaultText,
                                wchar_t* result);
    BOOL WriteRegistryDword(const wchar_t* subKey, const wchar_t* valueName, DWORD value);
    BOOL WriteRegistryString(const wchar_t* subKey, const wchar_t* valueName, const wchar_t* text);

    BOOL LoadSiteList() { return catalogue.LoadSiteList(); }
    void ClearSiteList() { catalogue.ClearSiteList(); }
    BOOL SelectSiteById(WORD stationId);
    // The current site becomes a copy of site, or is cleared for none; TRUE
    // when there was a site.
    BOOL SelectSite(const kvCBeaconSite* site);
    // Among the sites that share the identifier: the one the settings kept,
    // and the one the receiver is heard on (site_choice.h).
    BOOL SelectStoredSite(WORD stationId, const kvSStoredSite& stored);
    BOOL SelectHeardSite(WORD stationId, double kHz, LONG bitRate);
    // Asks the receiver for its full status and makes the station it names
    // the current site, the one heard where the receiver is locked; TRUE when
    // it named one.
    BOOL IdentifyStation(double lockedKHz, LONG lockedRate);

    BOOL Tune(DWORD statusInterval);
    BOOL PollStatus();
    BOOL IsLinkOpen();
    BOOL PrepareReceiver();
    BOOL ReleaseReceiver();
    BOOL ReadSignalStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency, LONG* mskRate);
    BOOL ReadFullStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency, LONG* mskRate,
                        LONG* stationId);
    void NotifySiteChanged();
    void NotifyStatusChanged();
    // While the Status page is shown and the port open: when no signal-status
    // sentence came for kStatusSilence, or no reading reached the page for as
    // long (the status monitor was stopped, say), the receiver counts as not
    // locked and its readings as stale until the next report. Run by the
    // stale-status timer and when the Status page is shown. While the History
    // page is shown the timer's run redraws it, so a silence shows there too.
    void CheckStatusSilence();
    // The Status page became the active one: readings are due from now on.
    void StatusPageShown();
    // The older of the last signal-status sentence and the last reading taken
    // for the page (or the page's showing): what the silence counts from.
    std::chrono::steady_clock::time_point LastReport() const;
    // Text id into textBuffer through the shell: its length, 0 when none.
    int LoadText(UINT id);

    kvCTunePage* tunePage = nullptr;
    kvCStatusPage* statusPage = nullptr;
    kvCConfigPage* configPage = nullptr;
    kvCHistoryPage* historyPage = nullptr;
    kvCSiteCatalogue catalogue;  // allSites, sitesById, sitesByRegion
    // The receiver link, the reader thread and what they read: the session's,
    // under the names the port slots and the settings use.
    kvCBeaconSession session{kvESessionObjects::Named};
    kvCBeaconReceiver& receiver = session.receiver;
    kvCBeaconReaderThread& readerThread = session.readerThread;
    kvCBeaconSite currentSite;
    std::atomic<LONG> tuneMode{kTuneAutomatic};
    double frequency = 0.0;
    LONG mskRate = 0;
    LONG signalToNoise = 0;
    LONG signalStrength = 0;
    BOOL locked = FALSE;
    // The current site is the station the receiver's full status named (in
    // automatic mode), not one the user or the settings chose.
    BOOL stationHeard = FALSE;
    // No signal-status sentence for kStatusSilence: strength and SNR unknown.
    BOOL statusStale = FALSE;
    BOOL statusThreadStarted = FALSE;
    BOOL readerThreadStarted = FALSE;
    std::atomic<BOOL> running{FALSE};
    wchar_t* textBuffer = nullptr;
    int textBufferSize = 0;
    wchar_t* caption = nullptr;
    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr;
    std::atomic<LONG> activePage{kConfigurationActive};
    HCURSOR waitCursor = nullptr;
    kvCBeaconStatusThread statusThread;
    HANDLE instanceMutex = nullptr;
    // Texts, message boxes, the cursor and the notifications; none in a
    // program without windows. Installed on the user-interface thread before
    // Start; the window shell's one also owns the page objects.
    std::unique_ptr<kvIBeaconShell> shell;
    // Told each signal status read for the Status page (status.json in the
    // program); none in a program that publishes nothing. Installed before Start.
    std::unique_ptr<kvIStatusObserver> statusObserver;
    // Every report read while the port is open, on every page (report_feed.h).
    kvCSignalHistory history;

    // Guards currentSite and the receiver state (frequency to locked) between
    // the status thread and the user-interface thread; see the top of this file.
    std::recursive_mutex stateLock;

private:
    // Tells the shell when the reader lost the receiver's device.
    class kvCPortLossObserver : public kvIBeaconSessionObserver {
    public:
        explicit kvCPortLossObserver(kvCBeaconManager& manager) : manager(manager) {}
        void PortLost() override;

    private:
        kvCBeaconManager& manager;
    };
    kvCPortLossObserver portLossObserver{*this};
    kvCReportFeed reportFeed{*this};
    // Asks both worker threads to end, waits for their done events, closes the
    // receiver's port and waits until both threads have returned.
    void EndWorkerThreads(BOOL closePorts);
    void CloseReceiverPorts();
    BOOL workerThreadsEnded = FALSE;
    void NoteReading();
    // When PollStatus last took a reading, or the Status page was shown.
    std::atomic<std::chrono::steady_clock::rep> lastReading{0};
    // Last, so it stops before the members its check uses go.
    kvCStaleStatusTimer staleStatusTimer;
};

// How long the receiver may stay silent before its readings count as stale.
inline constexpr std::chrono::seconds kStatusSilence{5};

kvCBeaconManager& BeaconManager();

// After a tune command went out: TRUE once the receiver acknowledged it.
// Every tune, the release at stop included, ends with its acknowledgement;
// without one it fails after the settle time and the usual reply wait. Tune
// ends with it, and ostrel-ctl's tune waits through it too.
BOOL AwaitTuneAcknowledgement(kvCBeaconReaderThread& reader, DWORD statusInterval);
