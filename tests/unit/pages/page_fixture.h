#pragma once
// What the page tests share: a private prefix with a small site file and
// saved settings, the program running headless on the user-interface thread
// of a kvCHeadlessDriver, and the receiver on COM1: as the simulator or as a
// bare pseudo-terminal whose far end the test reads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/beacon_manager.h"
#include "pages/shell.h"
#include "pages/window_shell.h"
#include "data/bundled_catalogue.h"
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"
#include "receiver/sentence_writer.h"
#include "tests/support/headless_driver.h"
#include "res/resource_ids.h"
#include "tests/support/pty_pair.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_prefix.h"

// Four stations in two regions; the simulator sends the same ones.
//   region, country, beacon, bps, Hz, station id, second id
inline constexpr char kTestSites[] =
    "Europe,Germany,Helgoland,100,313000,491,492\n"
    "Europe,Germany,Zeven,200,303500,495,496\n"
    "Europe,Denmark,Skagen,100,296500,451,452\n"
    "North America,United States,Cape Cod,200,295000,838,839\n";

enum Page { kConfigurePage = 0, kTunePage = 1, kStatusPage = 2, kHistoryPage = 3 };

using Driver = kvCHeadlessDriver;

// Each wait and action of the driver may take a minute: a tune blocks the
// user-interface thread for two seconds, and sanitizer builds run slowly.
inline constexpr std::chrono::seconds kUiTimeout{60};

// The program as it starts: the prefix prepared, then WinMain as the
// driver's user-interface thread, which keeps its exit code.
inline void StartWinMain(Driver& driver) {
    EnsurePrefix(BundledCatalogue());
    driver.StartMain([] {
        wchar_t commandLine[] = L"";
        return WinMain(OstrelModule(), nullptr, commandLine, 1);
    });
}

// One value of the settings key, as registry.reg writes it.
struct SavedValue {
    std::string name;
    std::string value;  // "\"COM3:\"" or "dword:00000002"
};

inline std::string DwordValue(unsigned value) {
    char text[32];
    std::snprintf(text, sizeof text, "dword:%08x", value);
    return text;
}
inline std::string TextValue(const std::string& text) { return "\"" + text + "\""; }

// The far end of a bare pty acting as a receiver: records every line the
// program writes and acknowledges each tune, on a thread of its own (the
// program writes while the test waits in a click). onLine runs on that
// thread for each line.
class FakeReceiver {
public:
    explicit FakeReceiver(PtyPair& pty, std::function<void(const std::string&)> onLine = nullptr)
        : pty(pty), onLine(std::move(onLine)), thread([this] { Serve(); }) {}
    ~FakeReceiver() {
        stopping = true;
        thread.join();
    }
    FakeReceiver(const FakeReceiver&) = delete;
    FakeReceiver& operator=(const FakeReceiver&) = delete;

    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex);
        return lines;
    }
    void Clear() {
        std::lock_guard lock(mutex);
        lines.clear();
    }
    bool WaitForLines(std::size_t count) {
        return WaitUntil([&] { return Lines().size() >= count; });
    }

private:
    void Serve() {
        std::string pending;
        while (!stopping) {
            pending += pty.ReadMaster(256, std::chrono::milliseconds(50));
            for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                {
                    // Recorded before the acknowledgement, which the program waits for.
                    std::lock_guard lock(mutex);
                    lines.push_back(line);
                }
                if (onLine) onLine(line);
                if (line.rfind("$GPMSK", 0) == 0) pty.WriteMaster(FramedSentence("$PCSI,ACK"));
            }
        }
    }

    PtyPair& pty;
    std::function<void(const std::string&)> onLine;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::vector<std::string> lines;
    std::thread thread;  // last: starts when everything above exists
};

class PageTest : public ::testing::Test {
protected:
    void SetUp() override { InitTextLocale(); }

    std::string Put(const std::string& relative, const std::string& text) {
        std::filesystem::path path = std::filesystem::path(prefix.Path()) / relative;
        std::filesystem::create_directories(path.parent_path());
        WriteFileText(path.string(), text);
        return path.string();
    }
    std::string PutSites(const std::string& text = kTestSites) { return Put("MyDevice/DGPSSites.csv", text); }

    void SaveSettings(const std::vector<SavedValue>& values) {
        std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]\r\n";
        for (const SavedValue& value : values) text += "\"" + value.name + "\"=" + value.value + "\r\n";
        Put("registry.reg", text);
    }
    std::string Registry() { return ReadFileText(prefix.Path() + "/registry.reg"); }

    // The simulator as COM1:, with the test's stations.
    void StartSimulator(std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments{"--port", "COM1:", "--sites", prefix.Path() + "/MyDevice/DGPSSites.csv",
                                           "--seed", "7", "--search-seconds", "2"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        sim = std::make_unique<SimProcess>(arguments);
        ASSERT_TRUE(sim->Started()) << sim->Error();
    }

    // A bare pty as COMn:, its far end read by the test.
    PtyPair& LinkPty(int number) {
        ptys.push_back(std::make_unique<PtyPair>());
        PtyPair& pty = *ptys.back();
        EXPECT_TRUE(pty.Valid());
        EXPECT_TRUE(pty.LinkAsPort(number));
        return pty;
    }

    void StartProgram() {
        StartWinMain(driver);
        ASSERT_TRUE(driver.WaitForSheet()) << "the sheet did not open";
    }

    // What the program shows now.
    kvSUiView View() {
        std::optional<kvSUiView> view = driver.View();
        EXPECT_TRUE(view) << "the user-interface thread did not answer";
        return view.value_or(kvSUiView{});
    }
    // A control of the page as the sheet shows it; a failure when it has none,
    // so a missing control never passes for an empty or disabled one.
    kvSControlView Control(int id, int page) {
        std::optional<kvSControlView> control = driver.Control(id, page);
        EXPECT_TRUE(control) << "no control " << id << " on page " << page;
        return control.value_or(kvSControlView{});
    }
    std::wstring Text(int id, int page) { return Control(id, page).text; }

    // Clicks a button and returns the text of the message box it brings
    // (empty when none came), closing the box.
    std::wstring ClickForMessage(int id) {
        EXPECT_TRUE(driver.Click(id)) << "control " << id << " does not take a click";
        std::optional<kvSMessageBoxView> box = driver.WaitForMessageBox();
        if (!box) return std::wstring();
        EXPECT_TRUE(driver.CloseMessageBox());
        return box->text;
    }

    // Opens the receiver's port on the Configure page (same-port mode).
    void OpenReceiverPort(const std::wstring& name = L"COM1:") {
        ASSERT_TRUE(driver.SelectItem(IDC_INPUT_LIST, name));
        ASSERT_EQ(ClickForMessage(IDC_OPEN_INPUT), L"Beacon connected for reading and writing.");
    }

    // Waits until the field of the page shows the text.
    bool WaitForText(int id, int page, const std::wstring& text) {
        return driver.WaitFor([&](const kvSUiView& view) {
            std::optional<kvSControlView> control = Driver::ControlOf(view, id, page);
            return control && control->text == text;
        });
    }

    // Ends the run with OK or Cancel and checks the exit code.
    void CloseSheet(bool ok) {
        ASSERT_TRUE(ok ? driver.PressOk() : driver.PressCancel());
        ASSERT_TRUE(driver.WaitUntilFinished()) << "WinMain did not return";
        EXPECT_EQ(driver.ExitCode(), 0);
    }

    static kvCBeaconManager& Manager() { return BeaconManager(); }

    // The receiver's port as the reader thread sees it.
    struct PortState {
        bool open = false;
        DWORD access = 0;
        std::wstring name;
    };
    static PortState ReceiverPort() { return PortStateOf(&kvCBeaconReceiver::inputPort); }
    // The port commands go to: the receiver's port, or the output of separate ports.
    static PortState OutputPort() { return PortStateOf(&kvCBeaconReceiver::outputPort); }
    static PortState PortStateOf(kvCNmeaPort* kvCBeaconReceiver::*which) {
        kvCBeaconManager& manager = Manager();
        return manager.readerThread.WithCommandLock([&] {
            const kvCNmeaPort* port = manager.receiver.*which;
            return PortState{port->IsOpen() != FALSE, port->GetAccess(),
                             port->GetDeviceName() ? port->GetDeviceName() : L""};
        });
    }

    TempPrefix prefix;
    std::unique_ptr<SimProcess> sim;
    std::vector<std::unique_ptr<PtyPair>> ptys;
    Driver driver{kUiTimeout};  // last: the program ends before the ports go away
};
