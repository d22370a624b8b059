#pragma once
// The headless frontend for tests: the program's user-interface thread runs
// on a thread of the driver (Start), and the test drives it from its own
// thread the way a user would: click a control, pick a list item, switch
// page, press OK or Cancel, wait for a message box and answer it, and read
// any control's state.
//
//     kvCHeadlessDriver driver;
//     driver.Start([&] { result = PropertySheetW(&header); });
//     ASSERT_TRUE(driver.WaitForSheet());
//     EXPECT_TRUE(driver.Click(IDC_TUNE));
//     auto box = driver.WaitForMessageBox();   // the page's answer
//     EXPECT_TRUE(driver.CloseMessageBox());
//     EXPECT_TRUE(driver.PressOk());
//     EXPECT_TRUE(driver.WaitUntilFinished());
//
// Every action and read is carried over to the user-interface thread and
// runs there from one of its loops, in the order the test issued them;
// reads return copies. Each waits at most the driver's time-out (the UI
// thread may be busy for seconds, a tune blocks it for two) and answers
// false or nothing when it ran out, the UI thread ended, or the user could
// not have done it (a disabled control, a message box in the way).
//
// An action returns once the dialog procedure it notified has returned, or
// once the user-interface thread waits for the user inside it: a click whose
// procedure opens a message box returns while the box is up, so the test can
// wait for the box and close it. Either way the test may then look at what
// the procedure did from its own thread (a port it opened, a value it set).
// Reads issued after an action run after the action's procedure returned,
// or inside the modal loop it opened.
//
// The driver is the process's frontend while it exists: create it before
// anything shows a window and keep it until its UI thread has ended (the
// destructor asks the thread to quit, which ends the sheet as Cancel and
// closes the message boxes, and joins it).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/frontend.h"

class kvCUiCall;
class kvCUiThread;

class kvCHeadlessDriver final : public kvIWindowFrontend {
public:
    static constexpr int kActivePage = -1;

    explicit kvCHeadlessDriver(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    ~kvCHeadlessDriver();
    kvCHeadlessDriver(const kvCHeadlessDriver&) = delete;
    kvCHeadlessDriver& operator=(const kvCHeadlessDriver&) = delete;

    // Runs body as the user-interface thread; once per driver. A main body
    // (WinMain) leaves its exit code for ExitCode, a plain one leaves 0.
    void Start(std::function<void()> body);
    void StartMain(std::function<int()> main);
    // Asks the UI thread to quit and joins it.
    void Stop();
    bool WaitUntilFinished();
    bool Finished();
    std::optional<int> ExitCode();  // nothing until the body returned

    // Re-reads the model after every change until condition holds.
    bool WaitFor(const std::function<bool(const kvSUiView&)>& condition);
    bool WaitForSheet();         // shown, taking input
    bool WaitForPage(int index); // page index active and built
    std::optional<kvSMessageBoxView> WaitForMessageBox();  // the top one

    // Actions on the active page of the sheet.
    bool Click(int id);
    bool SelectItem(int id, int index);
    bool SelectItem(int id, const std::wstring& text);  // exact, letter case ignored
    bool ShowPage(int index);
    bool PressOk();
    bool PressCancel();
    bool CloseMessageBox();

    // Reads. A missing control reads as empty text, disabled, unchecked,
    // nothing selected.
    std::optional<kvSUiView> View();
    std::optional<kvSControlView> Control(int id, int page = kActivePage);
    std::wstring Text(int id, int page = kActivePage);
    bool Enabled(int id, int page = kActivePage);
    bool Checked(int id, int page = kActivePage);
    int Selection(int id, int page = kActivePage);
    std::wstring SelectedText(int id, int page = kActivePage);
    LPARAM SelectedData(int id, int page = kActivePage);
    std::vector<std::wstring> ItemTexts(int id, int page = kActivePage);

    // The same within one view, for reading several controls as they stood
    // together.
    static std::optional<kvSControlView> ControlOf(const kvSUiView& view, int id, int page = kActivePage);
    static std::vector<std::wstring> ItemTextsOf(const kvSControlView& list);

    // How often a sheet, a message box and the wait cursor were shown so
    // far, and the cursor now.
    int SheetShows();
    int MessageBoxShows();
    int WaitCursorShows();
    HCURSOR Cursor();

    // Runs function on the UI thread and waits for it to return. On a
    // time-out it may still run later, so it must own what it touches.
    bool Call(std::function<void()> function);

private:
    void WaitForInput(int wakeDescriptor) override;
    void ModelChanged() override;
    void CursorChanged(HCURSOR cursor) override;

    // Runs accept on the UI thread; when it says yes, perform runs, and the
    // caller is let go when it returns or waits for the user inside.
    bool Act(std::function<bool()> accept, std::function<void()> perform);
    bool Post(std::function<void(kvCUiCall&)> body, long timeoutMs);
    long RemainingMs(std::chrono::steady_clock::time_point deadline) const;
    void Changed();
    // A copy of a field the UI thread writes.
    template <typename Value>
    Value Locked(const Value& field) {
        std::lock_guard lock(mutex);
        return field;
    }

    const std::chrono::milliseconds timeout;
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<kvCUiThread> ui;  // set once the UI thread runs
    unsigned long changes = 0;
    bool finished = false;
    std::optional<int> exitCode;
    bool sheetUp = false;  // as the last change left them
    std::size_t boxesUp = 0;
    int sheetShows = 0;
    int messageBoxShows = 0;
    int waitCursorShows = 0;
    HCURSOR cursor = nullptr;
    // UI thread only: the actions running, innermost last.
    std::vector<kvCUiCall*> acting;
    std::thread thread;
};
