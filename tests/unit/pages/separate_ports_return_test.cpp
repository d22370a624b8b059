// Separate input and output ports, each on a USB adapter of its own behind
// a by-id name: unplugged and plugged back in, each comes back on its own,
// and once both are open again the receiver is tuned again.
#include <unistd.h>

#include "pages/config_page.h"
#include "tests/support/nmea_checksum.h"
#include "tests/unit/pages/page_fixture.h"

namespace {

// A receiver on two lines: it takes commands on the output line and
// acknowledges each tune on the input line. Either line may be replaced.
class TwoLineReceiver {
public:
    TwoLineReceiver() : thread([this] { Serve(); }) {}
    ~TwoLineReceiver() {
        stopping = true;
        thread.join();
    }

    void Replace(std::unique_ptr<PtyPair>& line, std::unique_ptr<PtyPair> next) {
        std::lock_guard lock(mutex);
        line = std::move(next);
    }
    // The far end hangs up; the line is read under the same lock.
    void HangUp(PtyPair& line) {
        std::lock_guard lock(mutex);
        line.CloseMaster();
    }
    int Tunes() {
        std::lock_guard lock(mutex);
        return tunes;
    }

    std::unique_ptr<PtyPair> input;
    std::unique_ptr<PtyPair> output;

private:
    void Serve() {
        std::string pending;
        while (!stopping) {
            std::unique_lock lock(mutex);
            if (!output || !input) {
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            pending += output->ReadMaster(256, std::chrono::milliseconds(20));
            for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
                if (pending.rfind("$GPMSK", 0) == 0) {
                    ++tunes;
                    input->WriteMaster(WithChecksum(std::string("$PCSI,ACK")) + "\r\n");
                }
                pending.erase(0, end + 2);
            }
            // A breath without the lock: the test replaces and hangs up lines under it.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::mutex mutex;
    int tunes = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;  // last
};

class SeparatePortsReturn : public PageTest {
protected:
    // A new adapter under the by-id name, in line's place (the old one's
    // terminal is still open while the new one is made, so it has another
    // number); its name appears once the receiver answers on it.
    void Plug(TwoLineReceiver& receiver, std::unique_ptr<PtyPair>& line, const std::string& name) {
        auto next = std::make_unique<PtyPair>();
        ASSERT_TRUE(next->Valid());
        const std::string path = next->SlavePath();
        receiver.Replace(line, std::move(next));
        std::filesystem::create_directories(prefix.SerialByIdPath());
        ASSERT_EQ(::symlink(path.c_str(), (prefix.SerialByIdPath() + "/" + name).c_str()), 0);
    }
    void Unplug(TwoLineReceiver& receiver, PtyPair& line, const std::string& name) {
        ::unlink((prefix.SerialByIdPath() + "/" + name).c_str());
        receiver.HangUp(line);
    }
    bool WaitForLog(const std::string& text) {
        return WaitUntil([&] { return prefix.DebugLog().find(text) != std::string::npos; }, kUiTimeout);
    }
    std::size_t Count(const std::string& text) {
        const std::string log = prefix.DebugLog();
        std::size_t count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    }
};

}  // namespace

TEST_F(SeparatePortsReturn, EachPortComesBackOnItsOwn) {
    PutSites();
    // By name, the input's adapter is linked first: COM1:, the output's COM2:.
    SaveSettings({{"BeaconToDevicePort", TextValue("COM1:")}, {"DeviceToBeaconPort", TextValue("COM2:")}});
    TwoLineReceiver receiver;
    Plug(receiver, receiver.input, "usb-a-input");
    Plug(receiver, receiver.output, "usb-b-output");
    kvCConfigPage::SetOpenAtStart(true);
    StartProgram();
    kvCConfigPage::SetOpenAtStart(false);
    ASSERT_TRUE(WaitForText(IDC_OPEN_INPUT, kConfigurePage, L"Close Port"));
    ASSERT_TRUE(WaitForText(IDC_OPEN_OUTPUT, kConfigurePage, L"Close Port"));
    ASSERT_TRUE(WaitForLog("the receiver is prepared and tuned"));
    const int tunes = receiver.Tunes();

    // The input: the reader finds it gone; the output stays open.
    Unplug(receiver, *receiver.input, "usb-a-input");
    EXPECT_TRUE(WaitForText(IDC_OPEN_INPUT, kConfigurePage, L"Open Port"));
    EXPECT_TRUE(WaitForLog("COM1: the receiver went away; waiting for it to come back"));
    EXPECT_EQ(Text(IDC_OPEN_OUTPUT, kConfigurePage), L"Close Port");
    Plug(receiver, receiver.input, "usb-a-input");
    EXPECT_TRUE(WaitForText(IDC_OPEN_INPUT, kConfigurePage, L"Close Port"));
    EXPECT_TRUE(WaitForLog("COM1: port open for reading"));
    EXPECT_TRUE(WaitUntil([&] { return receiver.Tunes() > tunes; }, kUiTimeout));
    EXPECT_TRUE(ReceiverPort().open && OutputPort().open);

    // The output, which nothing reads: its device's going is seen all the same.
    Unplug(receiver, *receiver.output, "usb-b-output");
    EXPECT_TRUE(WaitForText(IDC_OPEN_OUTPUT, kConfigurePage, L"Open Port"));
    EXPECT_TRUE(WaitForLog("COM2: its device is gone; port closed"));
    EXPECT_EQ(Text(IDC_OPEN_INPUT, kConfigurePage), L"Close Port");
    const int beforeOutput = receiver.Tunes();
    Plug(receiver, receiver.output, "usb-b-output");
    EXPECT_TRUE(WaitForText(IDC_OPEN_OUTPUT, kConfigurePage, L"Close Port"));
    EXPECT_TRUE(WaitUntil([&] { return receiver.Tunes() > beforeOutput; }, kUiTimeout));
    PortState input = ReceiverPort(), output = OutputPort();
    EXPECT_TRUE(input.open && output.open);
    EXPECT_EQ(input.access, GENERIC_READ);
    EXPECT_EQ(output.access, GENERIC_WRITE);
    EXPECT_EQ(Count("the receiver is prepared and tuned"), 3u) << prefix.DebugLog();
    EXPECT_TRUE(View().messageBoxes.empty());
    CloseSheet(false);
}
