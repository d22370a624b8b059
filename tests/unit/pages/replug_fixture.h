#pragma once
// A receiver that is unplugged and plugged back in, as udev shows it: the
// simulator behind a by-id name ($OSTREL_SERIAL_BY_ID_DIR), which the
// program links as COM1: at start. Unplugging ends the simulator (its link
// goes and its terminal hangs up); plugging back starts another on a new
// terminal under the same by-id name. A spare terminal holds the old one's
// number meanwhile, so the new one never gets it again.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "tests/unit/pages/page_fixture.h"

class ReplugTest : public PageTest {
protected:
    static constexpr char kById[] = "usb-Korvex_DGPS_Beacon_A1B2-if00-port0";

    std::string ByIdLink() const { return prefix.SerialByIdPath() + "/" + kById; }

    void PlugIn(std::vector<std::string> extra = {}) {
        std::filesystem::create_directories(prefix.SerialByIdPath());
        std::vector<std::string> arguments{"--link", ByIdLink(), "--sites", prefix.Path() + "/MyDevice/DGPSSites.csv",
                                           "--seed", "7", "--search-seconds", "1"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        sim = std::make_unique<SimProcess>(arguments);
        ASSERT_TRUE(sim->Started()) << sim->Error();
        spare.reset();
    }

    void Unplug() {
        ASSERT_TRUE(sim->Stop());
        lastTerminal = sim->PtyPath();
        sim.reset();
        HoldOldTerminal();
    }

    // The old terminal's number is free again once the program has closed it;
    // a spare takes it then. A new terminal gets the lowest free number, so
    // the lower ones freed meanwhile by other tests are held while looking,
    // and a number above the old one means the old one is still in use (by
    // the program, or by another process for good: then no new one gets it).
    void HoldOldTerminal() {
        std::vector<std::unique_ptr<PtyPair>> lower;
        WaitUntil([&] {
            auto pair = std::make_unique<PtyPair>();
            const int number = TerminalNumber(pair->SlavePath());
            if (number < 0) return false;
            if (number == TerminalNumber(lastTerminal)) {
                spare = std::move(pair);
                return true;
            }
            if (number < TerminalNumber(lastTerminal)) lower.push_back(std::move(pair));
            return false;
        }, std::chrono::seconds(20));
    }

    static int TerminalNumber(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? -1 : std::atoi(path.c_str() + slash + 1);
    }

    // The Status page shows a locked reading of the receiver.
    bool WaitForLiveStatus() {
        return driver.WaitFor([&](const kvSUiView& view) {
            std::optional<kvSControlView> locked = Driver::ControlOf(view, IDC_LOCKED, kStatusPage);
            std::optional<kvSControlView> snr = Driver::ControlOf(view, IDC_SIGNAL_TO_NOISE, kStatusPage);
            return locked && snr && locked->text == L"Yes" && std::wcstol(snr->text.c_str(), nullptr, 10) >= 7;
        });
    }
    bool WaitForOpenLabel(const std::wstring& label) { return WaitForText(IDC_OPEN_INPUT, kConfigurePage, label); }

    // The program up with COM1: open on the receiver, its Status page shown live.
    void StartLive() {
        PutSites();
        PlugIn();
        StartProgram();
        OpenReceiverPort();
        ASSERT_TRUE(driver.ShowPage(kStatusPage));
        ASSERT_TRUE(WaitForLiveStatus());
    }

    std::size_t Count(const std::string& text) const {
        const std::string log = prefix.DebugLog();
        std::size_t count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    }

    std::string lastTerminal;
    std::unique_ptr<PtyPair> spare;
};

// Entries of a /proc folder: the process's descriptors or threads.
inline std::size_t ProcEntries(const char* folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}
