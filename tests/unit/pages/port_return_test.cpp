// A receiver unplugged and plugged back in is taken back by the program: its
// port reopened and the receiver tuned with no message box, unless the user
// closed the port or another program took it meanwhile; --open starts live.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "pages/config_page.h"
#include "tests/unit/pages/replug_fixture.h"

namespace {

// Bound for the reopen in a test; the benchmark shows the real figure.
constexpr std::chrono::seconds kReturnBound{20};

bool WaitForLog(const TempPrefix& prefix, const std::string& text) {
    return WaitUntil([&] { return prefix.DebugLog().find(text) != std::string::npos; }, kReturnBound);
}

}  // namespace

TEST_F(ReplugTest, ReceiverPluggedBackIsReopenedAndTunedWithoutAMessageBox) {
    StartLive();
    Unplug();
    EXPECT_TRUE(WaitForText(IDC_LOCKED, kStatusPage, L"Port Closed"));
    EXPECT_TRUE(WaitForOpenLabel(L"Open Port"));
    EXPECT_TRUE(WaitForLog(prefix, "COM1: the receiver went away; waiting for it to come back"));

    PlugIn();
    EXPECT_NE(sim->PtyPath(), lastTerminal);
    EXPECT_TRUE(WaitForOpenLabel(L"Close Port"));
    EXPECT_TRUE(WaitForLiveStatus());
    EXPECT_FALSE(Control(IDC_TEST_INPUT, kConfigurePage).enabled);
    EXPECT_TRUE(View().messageBoxes.empty());
    const std::string log = prefix.DebugLog();
    for (const char* line : {"COM1: the receiver is back; reopening its port",
                             "COM1: port open for reading and writing",
                             "COM1: the receiver is prepared and tuned"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    CloseSheet(false);
}

TEST_F(ReplugTest, APortTheUserClosedStaysClosedWhenItsReceiverReturns) {
    StartLive();
    ASSERT_TRUE(driver.ShowPage(kConfigurePage));
    EXPECT_EQ(ClickForMessage(IDC_OPEN_INPUT), L"Port closed for reading and writing.");
    Unplug();
    PlugIn();
    // The program never waits for it, so nothing can come of the return.
    EXPECT_FALSE(WaitUntil([&] { return ReceiverPort().open; }, std::chrono::seconds(3)));
    EXPECT_EQ(Text(IDC_OPEN_INPUT, kConfigurePage), L"Open Port");
    EXPECT_EQ(Count("waiting for it to come back"), 0u) << prefix.DebugLog();
    CloseSheet(false);
}

TEST_F(ReplugTest, APortAnotherProgramTookMeanwhileIsLeftToIt) {
    StartLive();
    Unplug();
    ASSERT_TRUE(WaitForLog(prefix, "waiting for it to come back"));

    // The new terminal is held by another process before its by-id name appears.
    PtyPair terminal;
    ASSERT_TRUE(terminal.Valid());
    const std::string command = "exec flock -x " + terminal.SlavePath() + " sh -c 'echo $PPID $$; exec sleep 60'";
    FILE* holder = ::popen(command.c_str(), "r");
    ASSERT_NE(holder, nullptr);
    long pid = 0;  // flock, which holds the lock
    long sleeper = 0;
    ASSERT_EQ(std::fscanf(holder, "%ld %ld", &pid, &sleeper), 2);
    ASSERT_EQ(::symlink(terminal.SlavePath().c_str(), ByIdLink().c_str()), 0);

    const std::string left = "COM1: process " + std::to_string(pid) + " (flock) holds the port now; it is left to it";
    EXPECT_TRUE(WaitForLog(prefix, left)) << prefix.DebugLog();
    EXPECT_FALSE(ReceiverPort().open);
    EXPECT_EQ(Text(IDC_OPEN_INPUT, kConfigurePage), L"Open Port");
    EXPECT_TRUE(View().messageBoxes.empty());
    ::kill(static_cast<pid_t>(sleeper), SIGTERM);
    ::pclose(holder);
    CloseSheet(false);
}

TEST_F(ReplugTest, AReturnWhileAMessageBoxIsUpWaitsForIt) {
    StartLive();
    Unplug();
    ASSERT_TRUE(WaitForLog(prefix, "waiting for it to come back"));
    ASSERT_TRUE(driver.ShowPage(kConfigurePage));
    ASSERT_TRUE(driver.Click(IDC_TEST_INPUT));  // "Failed to open port ..." stays up
    ASSERT_TRUE(driver.WaitForMessageBox());
    PlugIn();
    EXPECT_TRUE(WaitForLog(prefix, "COM1: the receiver is back; reopening once the message box is closed"));
    EXPECT_FALSE(ReceiverPort().open);
    ASSERT_TRUE(driver.CloseMessageBox());
    EXPECT_TRUE(WaitForOpenLabel(L"Close Port"));
    EXPECT_TRUE(WaitForLog(prefix, "COM1: the receiver is prepared and tuned"));
    CloseSheet(false);
}

TEST_F(ReplugTest, StopDropsAWaitingReopen) {
    StartLive();
    Unplug();
    ASSERT_TRUE(WaitForLog(prefix, "waiting for it to come back"));
    CloseSheet(false);
    EXPECT_NE(prefix.DebugLog().find("COM1: no longer waiting for the receiver (the run ends)"), std::string::npos);
}

TEST_F(ReplugTest, OpenAtStartOpensTheSavedPortAndGoesLive) {
    PutSites();
    SaveSettings({{"BeaconToDevicePort", TextValue("COM1:")}});
    PlugIn();
    kvCConfigPage::SetOpenAtStart(true);
    StartProgram();
    kvCConfigPage::SetOpenAtStart(false);
    EXPECT_TRUE(WaitForOpenLabel(L"Close Port"));
    EXPECT_TRUE(WaitForLog(prefix, "COM1: the receiver is prepared and tuned"));
    EXPECT_TRUE(View().messageBoxes.empty());
    ASSERT_TRUE(driver.ShowPage(kStatusPage));
    EXPECT_TRUE(WaitForLiveStatus());
    CloseSheet(false);
}

TEST_F(ReplugTest, OpenAtStartThatFailsSaysWhyInTheDebugOutputOnly) {
    PutSites();
    SaveSettings({{"BeaconToDevicePort", TextValue("COM1:")}});
    kvCConfigPage::SetOpenAtStart(true);
    StartProgram();
    kvCConfigPage::SetOpenAtStart(false);
    EXPECT_TRUE(WaitForLog(prefix, "COM1: cannot open the port for reading and writing: No such link or device"));
    EXPECT_EQ(Text(IDC_OPEN_INPUT, kConfigurePage), L"Open Port");
    EXPECT_TRUE(View().messageBoxes.empty());
    CloseSheet(false);
}

TEST_F(ReplugTest, AReopenThatFailsIsTriedAgainWithGrowingPausesThenLeft) {
    StartLive();
    Unplug();
    ASSERT_TRUE(WaitForLog(prefix, "waiting for it to come back"));
    // Back under its name, but as no serial device: every open fails.
    ASSERT_EQ(::symlink("/dev/null", ByIdLink().c_str()), 0);
    EXPECT_TRUE(
        WaitForLog(prefix, "COM1: not reopened after 5 tries; waiting for the receiver to be plugged in again"));
    const std::string log = prefix.DebugLog();
    std::size_t at = 0;
    for (const char* line : {"trying again in 250 ms", "trying again in 500 ms", "trying again in 1000 ms",
                             "trying again in 2000 ms", "not reopened after 5 tries"}) {
        at = log.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(Count("cannot open the port for reading and writing: Not a serial device."), 5u) << log;
    EXPECT_FALSE(ReceiverPort().open);
    EXPECT_TRUE(View().messageBoxes.empty());

    // Plugged in again, for real: taken back.
    ::unlink(ByIdLink().c_str());
    PlugIn();
    EXPECT_TRUE(WaitForOpenLabel(L"Close Port"));
    EXPECT_TRUE(WaitForLiveStatus());
    CloseSheet(false);
}

// The far end stops taking bytes: the write that stalls closes the port, but
// its device is still there, so nothing is waited for or reopened.
TEST_F(PageTest, APortClosedByAStalledWriteIsNotTakenBack) {
    PutSites();
    PtyPair& pty = LinkPty(1);
    pty.FillTowardsMaster();
    StartProgram();
    EXPECT_NE(ClickForMessage(IDC_OPEN_INPUT), L"");
    EXPECT_TRUE(WaitForLog(prefix, "COM1: closed with its device still there; not reopened"));
    EXPECT_FALSE(ReceiverPort().open);
    EXPECT_EQ(Text(IDC_OPEN_INPUT, kConfigurePage), L"Open Port");
    EXPECT_EQ(prefix.DebugLog().find("waiting for it to come back"), std::string::npos) << prefix.DebugLog();
    CloseSheet(false);
}
