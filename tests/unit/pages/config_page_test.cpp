// The Configuration page, driven headless through the whole program: the
// receiver on bare ptys whose far end the test reads, the worker threads
// running.
#include <fcntl.h>
#include <unistd.h>

#include "serial/serial_port.h"
#include "tests/support/small_tmpfs.h"
#include "tests/unit/pages/page_fixture.h"

namespace {

std::vector<std::wstring> Ports(std::initializer_list<int> numbers) {
    std::vector<std::wstring> names;
    for (int number : numbers) names.push_back(L"COM" + std::to_wstring(number) + L":");
    return names;
}

struct SavedPortCase {
    const char* legend;
    const char* saved;  // BeaconToDevicePort, or none
    const wchar_t* selected;
};

void PrintTo(const SavedPortCase& c, std::ostream* out) { *out << c.legend; }

class ConfigInitialState : public PageTest, public ::testing::WithParamInterface<SavedPortCase> {};
class ConfigPage : public PageTest {};

}  // namespace

TEST_P(ConfigInitialState, OpensOnConfigureWithPortsClosed) {
    const SavedPortCase& c = GetParam();
    PutSites();
    // Both names are saved: the one port takes the name read last.
    if (c.saved)
        SaveSettings({{"BeaconToDevicePort", TextValue(c.saved)}, {"DeviceToBeaconPort", TextValue(c.saved)}});
    StartProgram();

    kvSUiView view = View();
    EXPECT_EQ(view.sheet.caption, L"Korvex Beacon Configuration");
    EXPECT_EQ(view.sheet.activePage, kConfigurePage);
    ASSERT_EQ(view.sheet.pages.size(), 4u);
    EXPECT_EQ(view.sheet.pages[0].title, L"Configure");
    EXPECT_EQ(view.sheet.pages[1].title, L"Tune");
    EXPECT_EQ(view.sheet.pages[2].title, L"Status");
    EXPECT_EQ(view.sheet.pages[3].title, L"History");
    EXPECT_FALSE(view.sheet.pages[1].created);
    EXPECT_FALSE(view.sheet.pages[2].created);
    EXPECT_FALSE(view.sheet.pages[3].created);

    auto control = [&](int id) {
        std::optional<kvSControlView> found = Driver::ControlOf(view, id, kConfigurePage);
        EXPECT_TRUE(found) << "control " << id;
        return found.value_or(kvSControlView{});
    };
    EXPECT_EQ(control(IDC_SAME_PORT).check, BST_CHECKED);
    EXPECT_EQ(control(IDC_INPUT_GROUP).text, L"Input and Output Port");
    EXPECT_EQ(control(IDC_OUTPUT_GROUP).text, L"");
    for (int id : {IDC_INPUT_LIST, IDC_TEST_INPUT, IDC_OPEN_INPUT, IDC_SCAN_PORTS})
        EXPECT_TRUE(control(id).enabled) << id;
    for (int id : {IDC_OUTPUT_LIST, IDC_TEST_OUTPUT, IDC_OPEN_OUTPUT}) EXPECT_FALSE(control(id).enabled) << id;
    EXPECT_EQ(control(IDC_OPEN_INPUT).text, L"Open Port");
    EXPECT_EQ(control(IDC_OPEN_OUTPUT).text, L"Open Port");
    const std::vector<std::wstring> allPorts = Ports({1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(Driver::ItemTextsOf(control(IDC_INPUT_LIST)), allPorts);
    EXPECT_EQ(Driver::ItemTextsOf(control(IDC_OUTPUT_LIST)), allPorts);
    EXPECT_EQ(control(IDC_INPUT_LIST).text, c.selected);
    EXPECT_EQ(control(IDC_OUTPUT_LIST).text, c.selected);
    EXPECT_FALSE(ReceiverPort().open);
    CloseSheet(false);
}

INSTANTIATE_TEST_SUITE_P(SavedPort, ConfigInitialState,
                         ::testing::Values(SavedPortCase{"Saved", "COM3:", L"COM3:"},
                                           SavedPortCase{"SavedInOtherCase", "com5:", L"COM5:"},
                                           SavedPortCase{"NotAPortOfTheList", "LPT1:", L"COM1:"},
                                           SavedPortCase{"NothingSaved", nullptr, L"COM1:"}),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST_F(ConfigPage, OpenPortPreparesAndTunesThenCloses) {
    PutSites();
    PtyPair& pty = LinkPty(1);
    FakeReceiver receiver(pty);
    StartProgram();

    int waitCursors = driver.WaitCursorShows();
    EXPECT_EQ(ClickForMessage(IDC_OPEN_INPUT), L"Beacon connected for reading and writing.");
    EXPECT_EQ(driver.WaitCursorShows(), waitCursors + 1) << "while the receiver is prepared and tuned";
    EXPECT_FALSE(View().busy);
    ASSERT_TRUE(receiver.WaitForLines(2));
    EXPECT_EQ(receiver.Lines(), (std::vector<std::string>{"$PCSI,1,0", "$GPMSK,,A,,A,1"}));
    PortState port = ReceiverPort();
    EXPECT_TRUE(port.open);
    EXPECT_EQ(port.access, GENERIC_READ | GENERIC_WRITE);
    EXPECT_EQ(port.name, L"COM1:");
    EXPECT_EQ(Text(IDC_OPEN_INPUT, kConfigurePage), L"Close Port");
    EXPECT_FALSE(Control(IDC_TEST_INPUT, kConfigurePage).enabled);

    EXPECT_EQ(ClickForMessage(IDC_OPEN_INPUT), L"Port closed for reading and writing.");
    EXPECT_FALSE(ReceiverPort().open);
    EXPECT_EQ(Text(IDC_OPEN_INPUT, kConfigurePage), L"Open Port");
    EXPECT_TRUE(Control(IDC_TEST_INPUT, kConfigurePage).enabled);

    // A port that cannot be opened keeps the button as it is.
    ASSERT_TRUE(driver.SelectItem(IDC_INPUT_LIST, L"COM2:"));
    EXPECT_EQ(ClickForMessage(IDC_OPEN_INPUT),
              L"Failed to open port for reading and writing.\n"
              L"No such link or device: the port leads nowhere (is the receiver plugged in?).");
    EXPECT_EQ(Text(IDC_OPEN_INPUT, kConfigurePage), L"Open Port");
    EXPECT_TRUE(Control(IDC_TEST_INPUT, kConfigurePage).enabled);
    CloseSheet(false);
}

TEST_F(ConfigPage, SamePortBoxReopensThePortUnderTheChosenMode) {
    PutSites();
    PtyPair& first = LinkPty(1);
    PtyPair& second = LinkPty(3);
    FakeReceiver firstReceiver(first);
    FakeReceiver secondReceiver(second);
    StartProgram();
    OpenReceiverPort(L"COM1:");
    ASSERT_TRUE(firstReceiver.WaitForLines(2));

    // Cleared: reopened under the list's selection, for reading alone, untuned.
    ASSERT_TRUE(driver.SelectItem(IDC_INPUT_LIST, L"COM3:"));
    ASSERT_TRUE(driver.Click(IDC_SAME_PORT));
    EXPECT_EQ(Control(IDC_SAME_PORT, kConfigurePage).check, BST_UNCHECKED);
    PortState port = ReceiverPort();
    EXPECT_TRUE(port.open);
    EXPECT_EQ(port.access, GENERIC_READ);
    EXPECT_EQ(port.name, L"COM3:");
    EXPECT_EQ(Text(IDC_INPUT_GROUP, kConfigurePage), L"Input Port");
    EXPECT_EQ(Text(IDC_OUTPUT_GROUP, kConfigurePage), L"Output Port");
    EXPECT_EQ(Text(IDC_OPEN_INPUT, kConfigurePage), L"Close Port");
    for (int id : {IDC_OUTPUT_LIST, IDC_TEST_OUTPUT, IDC_OPEN_OUTPUT})
        EXPECT_TRUE(Control(id, kConfigurePage).enabled) << id;
    EXPECT_EQ(driver.MessageBoxShows(), 1) << "the box shows no message";

    // Checked again: both rights and a tune. The first lines the port
    // received since it was reopened are the tune's, so the read-only reopen
    // sent nothing.
    ASSERT_TRUE(driver.Click(IDC_SAME_PORT));
    ASSERT_TRUE(secondReceiver.WaitForLines(2));
    EXPECT_EQ(secondReceiver.Lines(), (std::vector<std::string>{"$PCSI,1,0", "$GPMSK,,A,,A,1"}));
    port = ReceiverPort();
    EXPECT_TRUE(port.open);
    EXPECT_EQ(port.access, GENERIC_READ | GENERIC_WRITE);
    EXPECT_EQ(Text(IDC_INPUT_GROUP, kConfigurePage), L"Input and Output Port");
    EXPECT_EQ(Text(IDC_OUTPUT_GROUP, kConfigurePage), L"");
    for (int id : {IDC_OUTPUT_LIST, IDC_TEST_OUTPUT, IDC_OPEN_OUTPUT})
        EXPECT_FALSE(Control(id, kConfigurePage).enabled) << id;
    EXPECT_EQ(firstReceiver.Lines().size(), 2u) << "COM1: got nothing after the first open";
    CloseSheet(false);
}

TEST_F(ConfigPage, AReopenThatFailsShowsThePortClosed) {
    PutSites();
    PtyPair& pty = LinkPty(1);
    FakeReceiver receiver(pty);
    LinkPort(2, prefix.Path() + "/nowhere");
    StartProgram();
    OpenReceiverPort(L"COM1:");
    ASSERT_TRUE(driver.Click(IDC_SAME_PORT));
    ASSERT_EQ(ReceiverPort().access, GENERIC_READ);

    // Checked again with a port picked that does not open.
    ASSERT_TRUE(driver.SelectItem(IDC_INPUT_LIST, L"COM2:"));
    ASSERT_TRUE(driver.Click(IDC_SAME_PORT));
    EXPECT_FALSE(ReceiverPort().open);
    EXPECT_EQ(Text(IDC_OPEN_INPUT, kConfigurePage), L"Open Port");
    EXPECT_EQ(Text(IDC_OPEN_OUTPUT, kConfigurePage), L"Open Port");
    EXPECT_TRUE(View().messageBoxes.empty());
    CloseSheet(false);
}

TEST_F(ConfigPage, TestButtonsReportWithTheAccessWord) {
    PutSites();
    LinkPty(1);
    PtyPair& held = LinkPty(5);
    LinkPort(2, prefix.Path() + "/nowhere");
    LinkPort(4, "/dev/null");
    kvCSerialPort other(L"COM5:", 4800, 0, 8, 0, GENERIC_READ | GENERIC_WRITE);
    ASSERT_TRUE(other.Open(L"COM5:", 4800, 0, 8, 0, GENERIC_READ | GENERIC_WRITE)) << held.SlavePath();
    StartProgram();

    struct Step {
        const char* legend;
        bool samePort;
        int list;
        const wchar_t* port;
        int button;
        const wchar_t* message;
    } steps[] = {
        {"a free port, both ways", true, IDC_INPUT_LIST, L"COM1:", IDC_TEST_INPUT,
         L"Able to open port for reading and writing."},
        {"a dangling link", true, IDC_INPUT_LIST, L"COM2:", IDC_TEST_INPUT,
         L"Failed to open port for reading and writing.\n"
         L"No such link or device: the port leads nowhere (is the receiver plugged in?)."},
        {"not a terminal", true, IDC_INPUT_LIST, L"COM4:", IDC_TEST_INPUT,
         L"Failed to open port for reading and writing.\nNot a serial device."},
        {"separate ports: input reads", false, IDC_INPUT_LIST, L"COM1:", IDC_TEST_INPUT,
         L"Able to open port for reading."},
        {"held by another program", false, IDC_INPUT_LIST, L"COM5:", IDC_TEST_INPUT,
         L"Failed to open port for reading.\nIn use by another program."},
        {"output writes", false, IDC_OUTPUT_LIST, L"COM1:", IDC_TEST_OUTPUT, L"Able to open port for writing."},
        {"no link for output", false, IDC_OUTPUT_LIST, L"COM9:", IDC_TEST_OUTPUT,
         L"Failed to open port for writing.\n"
         L"No such link or device: the port leads nowhere (is the receiver plugged in?)."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.legend);
        bool checked = Control(IDC_SAME_PORT, kConfigurePage).check == BST_CHECKED;
        if (checked != step.samePort) {
            ASSERT_TRUE(driver.Click(IDC_SAME_PORT));
        }
        ASSERT_TRUE(driver.SelectItem(step.list, step.port));
        EXPECT_EQ(ClickForMessage(step.button), step.message);
    }
    // Testing never touches the receiver's own port.
    EXPECT_FALSE(ReceiverPort().open);
    CloseSheet(false);
}

TEST_F(ConfigPage, ScanListsReadableAndWritablePortsInNumberOrder) {
    PutSites();
    PtyPair& own = LinkPty(1);
    FakeReceiver receiver(own);
    for (int number : {7, 3, 5}) LinkPty(number);
    LinkPort(2, prefix.Path() + "/nowhere");
    LinkPort(4, "/dev/null");
    LinkPty(6);
    kvCSerialPort other(L"COM6:", 4800, 0, 8, 0, GENERIC_READ | GENERIC_WRITE);
    ASSERT_TRUE(other.Open(L"COM6:", 4800, 0, 8, 0, GENERIC_READ | GENERIC_WRITE));
    StartProgram();

    auto scan = [&](const char* legend, const std::vector<std::wstring>& readable,
                    const std::vector<std::wstring>& writable) {
        SCOPED_TRACE(legend);
        int waitCursors = driver.WaitCursorShows();
        ASSERT_TRUE(driver.Click(IDC_SCAN_PORTS));
        kvSUiView view = View();
        EXPECT_EQ(driver.WaitCursorShows(), waitCursors + 1);
        EXPECT_FALSE(view.busy) << "the cursor from before is back";
        std::optional<kvSControlView> input = Driver::ControlOf(view, IDC_INPUT_LIST, kConfigurePage);
        std::optional<kvSControlView> output = Driver::ControlOf(view, IDC_OUTPUT_LIST, kConfigurePage);
        ASSERT_TRUE(input && output);
        EXPECT_EQ(Driver::ItemTextsOf(*input), readable);
        EXPECT_EQ(Driver::ItemTextsOf(*output), writable);
        // Both select the receiver's port name, or their first item.
        EXPECT_EQ(input->text, readable.empty() ? L"" : readable.front());
        EXPECT_EQ(output->text, writable.empty() ? L"" : writable.front());
        EXPECT_TRUE(view.messageBoxes.empty());
    };

    scan("the receiver's port closed", Ports({1, 3, 5, 7}), Ports({1, 3, 5, 7}));
    // Held by the program itself, the port is listed by the mode it is open
    // with; a probe would fail, as it does for COM6: held by someone else.
    OpenReceiverPort(L"COM1:");
    scan("open for reading and writing", Ports({1, 3, 5, 7}), Ports({1, 3, 5, 7}));
    ASSERT_TRUE(driver.Click(IDC_SAME_PORT));
    ASSERT_EQ(ReceiverPort().access, GENERIC_READ);
    scan("open for reading", Ports({1, 3, 5, 7}), Ports({3, 5, 7}));

    EXPECT_EQ(ClickForMessage(IDC_OPEN_INPUT), L"Port closed for reading.");
    scan("closed again", Ports({1, 3, 5, 7}), Ports({1, 3, 5, 7}));
    ASSERT_TRUE(driver.SelectItem(IDC_OUTPUT_LIST, L"COM1:"));
    EXPECT_EQ(ClickForMessage(IDC_OPEN_OUTPUT), L"Able to open port for writing.") << "the input is closed";
    EXPECT_FALSE(Control(IDC_TEST_OUTPUT, kConfigurePage).enabled);
    ASSERT_EQ(OutputPort().access, GENERIC_WRITE);
    std::vector<std::wstring> readable = Ports({3, 5, 7});
    // The receiver's port (COM1:) is not readable now, so the input list
    // selects its first item.
    ASSERT_TRUE(driver.Click(IDC_SCAN_PORTS));
    kvSUiView view = View();
    std::optional<kvSControlView> input = Driver::ControlOf(view, IDC_INPUT_LIST, kConfigurePage);
    std::optional<kvSControlView> output = Driver::ControlOf(view, IDC_OUTPUT_LIST, kConfigurePage);
    ASSERT_TRUE(input && output);
    EXPECT_EQ(Driver::ItemTextsOf(*input), readable);
    EXPECT_EQ(Driver::ItemTextsOf(*output), Ports({1, 3, 5, 7}));
    EXPECT_EQ(input->text, L"COM3:");
    EXPECT_EQ(output->text, L"COM1:");
    CloseSheet(false);
}

// A receiver plugged in shows up as the lowest free port at start and after
// a scan, while the links already there stay as they are.
TEST_F(ConfigPage, PluggedInReceiversBecomePortsAtStartAndAtScan) {
    PutSites();
    const std::string byId = prefix.SerialByIdPath();
    std::filesystem::create_directories(byId);
    PtyPair& linked = LinkPty(2);
    auto plugIn = [&](const std::string& name) -> PtyPair& {
        ptys.push_back(std::make_unique<PtyPair>());
        PtyPair& pty = *ptys.back();
        EXPECT_TRUE(pty.Valid());
        EXPECT_EQ(::symlink(pty.SlavePath().c_str(), (byId + "/" + name).c_str()), 0) << name;
        return pty;
    };
    auto linkText = [&](int number) {
        std::error_code error;
        return std::filesystem::read_symlink(prefix.Path() + "/dosdevices/com" + std::to_string(number), error).string();
    };
    plugIn("usb-First-if00-port0");
    ASSERT_EQ(::symlink(linked.SlavePath().c_str(), (byId + "/usb-Linked-if00-port0").c_str()), 0);
    StartProgram();
    EXPECT_EQ(linkText(1), byId + "/usb-First-if00-port0");
    EXPECT_EQ(linkText(2), linked.SlavePath());
    EXPECT_EQ(linkText(3), "");

    plugIn("usb-Second-if00-port0");
    ASSERT_TRUE(driver.Click(IDC_SCAN_PORTS));
    EXPECT_EQ(linkText(1), byId + "/usb-First-if00-port0");
    EXPECT_EQ(linkText(2), linked.SlavePath());
    EXPECT_EQ(linkText(3), byId + "/usb-Second-if00-port0");
    EXPECT_EQ(Driver::ItemTextsOf(Control(IDC_INPUT_LIST, kConfigurePage)), Ports({1, 2, 3}));
    const std::string log = prefix.DebugLog();
    EXPECT_NE(log.find("new link dosdevices/com1 -> " + byId + "/usb-First-if00-port0 (COM1:)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("new link dosdevices/com3 -> " + byId + "/usb-Second-if00-port0 (COM3:)"), std::string::npos)
        << log;
    CloseSheet(false);
}

TEST_F(ConfigPage, ScanWithNoPortsLeavesBothListsEmptyAndSaysWhatToTry) {
    PutSites();
    StartProgram();
    EXPECT_EQ(ClickForMessage(IDC_SCAN_PORTS), L"No serial port was found. Plug the receiver in, check that you may "
                                               L"open it (the dialout group), and scan again.");
    for (int id : {IDC_INPUT_LIST, IDC_OUTPUT_LIST}) {
        std::optional<kvSControlView> list = driver.Control(id, kConfigurePage);
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->items.empty()) << id;
        EXPECT_EQ(list->selection, -1) << id;
    }
    // Opening with nothing selected uses an empty name, which fails.
    EXPECT_EQ(ClickForMessage(IDC_OPEN_INPUT),
              L"Failed to open port for reading and writing.\nNo port chosen: scan for available ports first.");
    CloseSheet(false);
}

namespace {

// Closes the sheet with OK or Cancel while the receiver's port is open on
// COM3: and reports what registry.reg held when the receiver was released
// (the retune with status interval 0 that Stop sends) and after the run.
struct ClosingRun {
    std::string registryAtRelease;
    std::string registryAfter;
    std::vector<std::string> lines;
};

}  // namespace

class ConfigClosing : public PageTest {
protected:
    ClosingRun CloseWith(bool ok) {
        PutSites();
        PtyPair& pty = LinkPty(3);
        ClosingRun run;
        std::mutex runMutex;
        {
            FakeReceiver receiver(pty, [&](const std::string& line) {
                if (line == "$GPMSK,,A,,A,0") {
                    std::lock_guard lock(runMutex);
                    run.registryAtRelease = Registry();
                }
            });
            StartProgram();
            OpenReceiverPort(L"COM3:");
            // With every page built, the retune of Stop notifies pages whose
            // dialogs are gone by the time it is dispatched.
            EXPECT_TRUE(driver.ShowPage(kStatusPage));
            EXPECT_TRUE(driver.ShowPage(kTunePage));
            EXPECT_TRUE(driver.ShowPage(kConfigurePage));
            CloseSheet(ok);
            // Two lines from the open, two from the release.
            EXPECT_TRUE(receiver.WaitForLines(4));
            run.lines = receiver.Lines();
        }
        std::lock_guard lock(runMutex);
        run.registryAfter = Registry();
        return run;
    }
};

TEST_F(ConfigClosing, OkSavesTheSettingsBeforeTheControllerStops) {
    ClosingRun run = CloseWith(true);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "$GPMSK,,A,,A,0") << "Stop released the receiver";
    EXPECT_NE(run.registryAtRelease.find("\"BeaconToDevicePort\"=\"COM3:\""), std::string::npos)
        << run.registryAtRelease;
    EXPECT_NE(run.registryAfter.find("\"TuneMode\"=dword:00000000"), std::string::npos) << run.registryAfter;
    EXPECT_FALSE(ReceiverPort().open);
    EXPECT_NE(prefix.DebugLog().find("kvCBeaconReaderThread::Execute ending"), std::string::npos);
}

TEST_F(ConfigClosing, CancelStopsTheControllerAndSavesNothing) {
    ClosingRun run = CloseWith(false);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "$GPMSK,,A,,A,0") << "Stop released the receiver";
    EXPECT_EQ(run.registryAfter.find("BeaconToDevicePort"), std::string::npos) << run.registryAfter;
    EXPECT_FALSE(ReceiverPort().open);
    EXPECT_NE(prefix.DebugLog().find("kvCBeaconReaderThread::Execute ending"), std::string::npos);
}

namespace {

// OK while the settings cannot be saved: the page shows why, refuses the
// apply (the sheet stays, the controller runs on, the other pages hear
// nothing, no quit) and logs it; once the cause is gone, OK saves and ends.
class ConfigSaveFailure : public PageTest {
protected:
    void ExpectRefusedThenSaved(const std::string& root, const std::function<void()>& obstruct,
                                const std::function<void()>& clear, const std::wstring& reason) {
        StartProgram();
        // Every page built, so each would hear an apply and post its quit.
        ASSERT_TRUE(driver.ShowPage(kTunePage));
        ASSERT_TRUE(driver.ShowPage(kStatusPage));
        ASSERT_TRUE(driver.ShowPage(kConfigurePage));
        const std::string before = ReadFileText(root + "/registry.reg");
        obstruct();

        ASSERT_TRUE(driver.PressOk());
        std::optional<kvSMessageBoxView> box = driver.WaitForMessageBox();
        ASSERT_TRUE(box) << "no message box";
        EXPECT_EQ(box->text, L"Settings could not be saved: " + reason);
        ASSERT_TRUE(driver.CloseMessageBox());
        ASSERT_TRUE(driver.WaitForSheet()) << "the sheet closed";
        // A quit posted by a page that was told would end the sheet soon
        // after; a round trip through the queue shows it did not.
        ASSERT_TRUE(driver.ShowPage(kTunePage));
        ASSERT_TRUE(driver.ShowPage(kConfigurePage));
        EXPECT_TRUE(driver.WaitForSheet());
        EXPECT_FALSE(driver.Finished());
        EXPECT_TRUE(Manager().running.load());
        EXPECT_EQ(driver.SheetShows(), 1);
        EXPECT_EQ(ReadFileText(root + "/registry.reg"), before) << "nothing lost, nothing half-saved";
        EXPECT_NE(prefix.DebugLog().find("[DGPS] SaveRegistrySettings: settings could not be saved: " +
                                         WideToUtf8(reason)),
                  std::string::npos)
            << prefix.DebugLog();

        clear();
        CloseSheet(true);
        EXPECT_NE(ReadFileText(root + "/registry.reg").find("\"TuneMode\"=dword:00000000"), std::string::npos);
        EXPECT_FALSE(Manager().running.load());
    }

    // The program's prefix on disk, with the test's sites; the debug output
    // stays outside it, so it can be written while the disk is full.
    void UsePrefixOn(const SmallTmpfs& disk) {
        ::setenv("OSTREL_PREFIX", disk.Path().c_str(), 1);
        std::filesystem::create_directories(disk.Path() + "/MyDevice");
        WriteFileText(disk.Path() + "/MyDevice/DGPSSites.csv", kTestSites);
    }
};

}  // namespace

TEST_F(ConfigSaveFailure, AnObstacleAtTheTemporarysNameIsSaidAndOkWorksOnceItIsGone) {
    PutSites();
    const std::string temporary = prefix.Path() + "/registry.reg.tmp";
    ExpectRefusedThenSaved(
        prefix.Path(),
        [&] {
            std::filesystem::create_directories(temporary + "/full");  // neither removed nor opened
        },
        [&] { std::filesystem::remove_all(temporary); }, L"File exists");
}

TEST_F(ConfigSaveFailure, AFullDiskIsSaidAndOkWorksOnceThereIsRoom) {
    SmallTmpfs disk(prefix.Path() + "/small", 1 << 20);
    if (!disk.Available()) GTEST_SKIP() << disk.Why();
    UsePrefixOn(disk);
    ExpectRefusedThenSaved(
        disk.Path(), [&] { disk.Fill(); }, [&] { disk.Free(); }, L"No space left on device");
}

TEST_F(ConfigSaveFailure, AReadOnlyPrefixIsSaidAndOkWorksOnceItIsWritable) {
    SmallTmpfs disk(prefix.Path() + "/small", 1 << 20);
    if (!disk.Available()) GTEST_SKIP() << disk.Why();
    // The named objects stay open for writing while the program runs, and a
    // file system with a file open for writing cannot become read-only: they
    // get a file system of their own.
    SmallTmpfs objects(disk.Path() + "/objects", 256 << 10);
    if (!objects.Available()) GTEST_SKIP() << objects.Why();
    UsePrefixOn(disk);
    ExpectRefusedThenSaved(
        disk.Path(), [&] { ASSERT_TRUE(disk.SetReadOnly(true)); }, [&] { ASSERT_TRUE(disk.SetReadOnly(false)); },
        L"Read-only file system");
}
