// The shell: the main window and its notifications, and one running
// instance per prefix, with instances in child processes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/unit/pages/page_fixture.h"

namespace {

class Shell : public PageTest {};

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Runs role in a child process; the test process has no threads of its own
// then, so the fork is safe.
pid_t RunChild(const std::function<int()>& role) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(role());
    return pid;
}

// The child's exit code; -1 when it did not end in time (it is killed then),
// -2 when a signal ended it.
int WaitForChild(pid_t pid, std::chrono::seconds timeout = std::chrono::seconds(90)) {
    int status = 0;
    bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// A first instance: shows its sheet, says so with a file, and runs until
// told to end with another; then checks it is still as it was and cancels.
int RunFirstInstance(const std::string& prefix) {
    Driver driver(kUiTimeout);
    StartWinMain(driver);
    if (!driver.WaitForSheet()) return 10;
    WriteFileText(prefix + "/first-up", "");
    if (!WaitUntil([&] { return Exists(prefix + "/first-stop"); }, std::chrono::seconds(120))) return 11;
    std::optional<kvSUiView> view = driver.View();
    if (!view || !view->hasSheet || view->sheet.closing || view->sheet.activePage != kConfigurePage) return 12;
    if (!view->messageBoxes.empty() || driver.MessageBoxShows() != 0) return 13;
    if (!BeaconManager().statusThread.running || !BeaconManager().readerThread.running) return 14;
    if (!driver.PressCancel() || !driver.WaitUntilFinished()) return 15;
    return driver.ExitCode() == 0 ? 0 : 16;
}

// An instance that must end at once, showing nothing and starting nothing.
int RunSecondInstance() {
    Driver driver(kUiTimeout);
    StartWinMain(driver);
    if (!driver.WaitUntilFinished()) return 20;
    if (driver.ExitCode() != 0) return 21;
    if (driver.SheetShows() != 0 || driver.MessageBoxShows() != 0) return 22;
    kvCBeaconManager& manager = BeaconManager();
    if (manager.configPage || manager.tunePage || manager.statusPage) return 23;
    if (manager.statusThreadStarted || manager.readerThreadStarted || manager.instanceMutex) return 24;
    return 0;
}

// An instance that starts normally, then is cancelled.
int RunOtherInstance() {
    Driver driver(kUiTimeout);
    StartWinMain(driver);
    if (!driver.WaitForSheet()) return 30;
    if (!driver.PressCancel() || !driver.WaitUntilFinished()) return 31;
    return driver.ExitCode() == 0 ? 0 : 32;
}

}  // namespace

TEST(ShellInstances, OneInstancePerPrefix) {
    TempPrefix prefix;
    const std::string firstPrefix = prefix.Path();
    pid_t first = RunChild([&] { return RunFirstInstance(firstPrefix); });
    ASSERT_TRUE(WaitUntil([&] { return Exists(firstPrefix + "/first-up"); }, std::chrono::seconds(60)))
        << "the first instance did not show its sheet";

    pid_t second = RunChild(RunSecondInstance);
    EXPECT_EQ(WaitForChild(second), 0) << "a second instance in the same prefix";

    // Another prefix is another device: its instance starts.
    TempPrefix otherPrefix;
    pid_t other = RunChild(RunOtherInstance);
    EXPECT_EQ(WaitForChild(other), 0) << "an instance in another prefix";
    ::setenv("OSTREL_PREFIX", firstPrefix.c_str(), 1);

    WriteFileText(firstPrefix + "/first-stop", "");
    EXPECT_EQ(WaitForChild(first), 0) << "the first instance, left as it was";
}

TEST_F(Shell, MainWindowIgnoresCloseAndRelaysNotificationsOnlyToShownPages) {
    PutSites();
    SaveSettings({{"SID", DwordValue(495)}, {"Frequency", DwordValue(30350)}, {"MSK", DwordValue(200)}});
    StartProgram();
    HWND mainWindow = Manager().mainWindow;
    ASSERT_TRUE(mainWindow);

    EXPECT_EQ(SendMessageW(mainWindow, WM_CLOSE, 0, 0), 0);
    // Before the Tune and Status pages were ever shown, their notifications
    // find nothing to update.
    for (UINT message : {WM_SITE_CHANGED, WM_STATUS_CHANGED}) EXPECT_TRUE(PostMessageW(mainWindow, message, 0, 0));
    kvSUiView view = View();
    EXPECT_TRUE(IsWindow(mainWindow));
    EXPECT_TRUE(view.hasSheet);
    EXPECT_FALSE(view.sheet.closing);
    EXPECT_FALSE(view.sheet.pages[kTunePage].created);
    EXPECT_FALSE(view.sheet.pages[kStatusPage].created);
    EXPECT_TRUE(view.messageBoxes.empty());

    ASSERT_TRUE(driver.ShowPage(kStatusPage));
    EXPECT_EQ(Text(IDC_SITE, kStatusPage), L"Zeven");
    ASSERT_TRUE(driver.ShowPage(kTunePage));
    EXPECT_EQ(Text(IDC_BEACON_LIST, kTunePage), L"Zeven");

    // Now both relay: the site changes and both pages follow.
    {
        std::lock_guard lock(Manager().stateLock);
        Manager().currentSite.CopyFrom(*Manager().catalogue.FindSiteById(451));
    }
    PostMessageW(mainWindow, WM_SITE_CHANGED, 0, 0);
    EXPECT_EQ(Text(IDC_SITE, kStatusPage), L"Skagen");
    // The lists are not refilled: Denmark is not among Germany's beacons.
    EXPECT_EQ(Text(IDC_BEACON_LIST, kTunePage), L"");
    EXPECT_EQ(Text(IDC_COUNTRY_LIST, kTunePage), L"Denmark");
    CloseSheet(true);
}

TEST(ShellStart, ClassRegistrationFailureEndsAtOnce) {
    TempPrefix prefix;
    WNDCLASSW taken{};
    taken.lpfnWndProc = DefWindowProcW;
    taken.lpszClassName = kMainWindowClass;
    ASSERT_NE(RegisterClassW(&taken), 0);
    wchar_t commandLine[] = L"";
    EXPECT_EQ(WinMain(OstrelModule(), nullptr, commandLine, 1), -1);
    EXPECT_EQ(BeaconManager().configPage, nullptr);
    EXPECT_FALSE(BeaconManager().running);
}
