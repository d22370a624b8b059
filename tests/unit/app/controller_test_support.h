#pragma once
// Test helpers for the controller: the settings key's values, read and
// written through the registry calls themselves rather than through the
// controller under test, and a small site file in the test prefix.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>  // environ

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/beacon_manager.h"
#include "pages/window_shell.h"
#include "platform/kernel/text.h"
#include "platform/storage/registry.h"
#include "tests/support/temp_prefix.h"

// Two stations, as DGPSSites.csv lines: region, country, name, bps, Hz, ids.
inline constexpr char kTwoSiteCatalogue[] =
    "Europe,Germany,Helgoland,100,313000,491,492\r\n"
    "Europe,Denmark,Skagen,200,296500,452,453\r\n";

// Writes the site file where the catalogue looks first, \MyDevice.
inline void WriteSiteFile(const TempPrefix& prefix, const std::string& lines) {
    std::filesystem::create_directories(prefix.Path() + "/MyDevice");
    WriteFileText(prefix.Path() + "/MyDevice/DGPSSites.csv", lines);
}

// A site text that may be absent, for comparisons.
inline std::wstring TextOf(const wchar_t* text) { return text ? text : L""; }

// Opens the receiver's one port on "COM1:" as the Configuration page does:
// read and write, the slot time-outs, under the reader thread's command lock.
inline bool OpenReceiverPort(kvCBeaconManager& manager) {
    COMMTIMEOUTS timeouts{1, 1, 3000, 10, 1000};
    return manager.readerThread.WithCommandLock([&] {
        return manager.receiver.outputPort->OpenWithTimeouts(L"COM1:", 4800, 0, 8, 0, 0xC0000000, &timeouts) != 0;
    });
}

inline void CloseReceiverPort(kvCBeaconManager& manager) {
    manager.readerThread.WithCommandLock([&] { manager.receiver.outputPort->Close(); });
}

// The controller's state as the pages read it: copied under stateLock.
struct kvSControllerState {
    std::wstring region, country, beacon;
    double siteFrequency = 0.0;
    int siteMskRate = 0;
    int stationId = 0;
    int secondStationId = 0;
    double frequency = 0.0;
    LONG mskRate = 0;
    LONG signalToNoise = 0;
    LONG signalStrength = 0;
    BOOL locked = FALSE;
};

inline kvSControllerState CopyState(kvCBeaconManager& manager) {
    std::lock_guard lock(manager.stateLock);
    const kvCBeaconSite& site = manager.currentSite;
    return {TextOf(site.GetRegion()), TextOf(site.GetCountry()), TextOf(site.GetBeacon()), site.GetFrequency(),
            site.GetMskRate(), site.GetStationId(), site.GetSecondStationId(), manager.frequency, manager.mskRate,
            manager.signalToNoise, manager.signalStrength, manager.locked};
}

// What a restored site must give back.
struct SiteFields {
    std::wstring region, country, beacon;
    double frequency;
    int mskRate;
    int stationId;
    bool operator==(const SiteFields&) const = default;
};

inline SiteFields FieldsOf(const kvCBeaconSite& site) {
    return {TextOf(site.GetRegion()), TextOf(site.GetCountry()), TextOf(site.GetBeacon()),
            site.GetFrequency(),      site.GetMskRate(),         site.GetStationId()};
}

inline std::string Describe(const SiteFields& site) {
    return WideToUtf8(site.region + L"/" + site.country + L"/" + site.beacon) + " " +
           std::to_string(site.frequency) + " kHz " + std::to_string(site.mskRate) + " bps id " +
           std::to_string(site.stationId);
}

// Runs a program with the test's environment and returns its exit code, or
// -1 when it could not be started or did not exit normally.
inline int RunProgram(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// ostrel-event on the test's prefix: "set NAME", "wait NAME --timeout MS".
inline int RunEventTool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), OSTREL_EVENT_PATH);
    return RunProgram(std::move(arguments));
}

class kvCTestSettingsKey {
public:
    kvCTestSettingsKey() {
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, 0, nullptr, &key,
                            &disposition) != ERROR_SUCCESS)
            key = nullptr;
    }
    ~kvCTestSettingsKey() {
        if (key) RegCloseKey(key);
    }
    kvCTestSettingsKey(const kvCTestSettingsKey&) = delete;
    kvCTestSettingsKey& operator=(const kvCTestSettingsKey&) = delete;

    bool StoreDword(const wchar_t* name, DWORD value) {
        return key && RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                     sizeof(value)) == ERROR_SUCCESS;
    }
    bool StoreString(const wchar_t* name, const std::wstring& text) {
        return StoreRaw(name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    }
    bool StoreRaw(const wchar_t* name, DWORD type, const void* data, std::size_t size) {
        return key && RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)) ==
                          ERROR_SUCCESS;
    }
    std::optional<DWORD> Dword(const wchar_t* name) {
        DWORD value = 0;
        DWORD size = sizeof(value);
        DWORD type = REG_NONE;
        if (!key || RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                        ERROR_SUCCESS || type != REG_DWORD)
            return std::nullopt;
        return value;
    }
    std::optional<std::wstring> String(const wchar_t* name) {
        wchar_t text[1024] = {};
        DWORD size = sizeof(text) - sizeof(wchar_t);
        DWORD type = REG_NONE;
        if (!key || RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
                        ERROR_SUCCESS || type != REG_SZ)
            return std::nullopt;
        return std::wstring(text);
    }

private:
    HKEY key = nullptr;
};

// Records the messages posted to one window. The window lives on a thread of
// its own that runs a message loop, as the main window does on the
// user-interface thread; a test gives its handle to the controller as
// mainWindow. One recorder per process.
class kvCMessageRecorder {
public:
    kvCMessageRecorder() {
        current = this;
        thread = std::thread([this] { Run(); });
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return started; });
    }
    ~kvCMessageRecorder() {
        if (window) PostMessageW(window, WM_CLOSE, 0, 0);
        thread.join();
        current = nullptr;
    }
    kvCMessageRecorder(const kvCMessageRecorder&) = delete;
    kvCMessageRecorder& operator=(const kvCMessageRecorder&) = delete;

    HWND Window() const { return window; }

    // Everything posted before now, in order, taken out of the record: a
    // marker posted now comes after all of it.
    std::vector<UINT> Take() {
        std::unique_lock lock(mutex);
        int marker = ++markersPosted;
        PostMessageW(window, kMarker, static_cast<WPARAM>(marker), 0);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return markersSeen >= marker; });
        std::vector<UINT> taken;
        taken.swap(beforeMarker);
        return taken;
    }

private:
    static constexpr UINT kMarker = WM_USER + 0x100;

    void Run() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.lpszClassName = L"OstrelTestMessageRecorder";
        RegisterClassW(&windowClass);  // a second recorder finds the class there
        HWND created = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                       nullptr, nullptr);
        {
            std::lock_guard lock(mutex);
            window = created;
            started = true;
        }
        changed.notify_all();
        MSG message;
        while (created && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    }

    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        kvCMessageRecorder* recorder = current;
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        if (message == kMarker || message == WM_SITE_CHANGED || message == WM_STATUS_CHANGED ||
            message == WM_HISTORY_CHANGED) {
            {
                std::lock_guard lock(recorder->mutex);
                if (message == kMarker)
                    recorder->markersSeen = static_cast<int>(wParam);
                else
                    recorder->record.push_back(message);
                if (message == kMarker) {
                    recorder->beforeMarker.insert(recorder->beforeMarker.end(), recorder->record.begin(),
                                                  recorder->record.end());
                    recorder->record.clear();
                }
            }
            recorder->changed.notify_all();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static inline kvCMessageRecorder* current = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    HWND window = nullptr;
    std::vector<UINT> record;        // arrived since the last marker
    std::vector<UINT> beforeMarker;  // arrived before the last marker seen
    int markersPosted = 0;
    int markersSeen = 0;
    std::thread thread;
};

inline bool Contains(const std::vector<UINT>& messages, UINT message) {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}
