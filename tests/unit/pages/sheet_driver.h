#pragma once
// A headless user of the program: runs WinMain on a user-interface thread of
// its own, with this object as the window frontend, and lets the test act on
// the sheet (click, pick a list item, switch page, OK, Cancel, close a
// message box) and read what it shows.
//
//   SheetDriver driver;
//   driver.Start();
//   ASSERT_TRUE(driver.WaitForSheet());
//   driver.Click(IDC_OPEN_INPUT);
//   EXPECT_EQ(driver.WaitForMessageBox(), L"Beacon connected for reading and writing.");
//   driver.CloseMessageBox();
//
// Every action and every read runs on the user-interface thread, from inside
// WaitForInput, which the model calls whenever that thread waits for the user.
// An action returns to the test when it has run, or when it stopped to wait
// for the user inside it (a message box it opened, whose loop calls
// WaitForInput again); the test then reads or closes that box. Results travel
// in shared objects, so a body that runs after its caller gave up writes into
// live memory.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell.h"
#include "data/bundled_catalogue.h"
#include "platform/storage/prefix.h"
#include "platform/window/frontend.h"
#include "res/resource_ids.h"
#include "tests/support/temp_prefix.h"

class SheetDriver final : public kvIWindowFrontend {
public:
    using Milliseconds = std::chrono::milliseconds;

    SheetDriver() {
        if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
        kvSetWindowFrontend(this);
    }

    ~SheetDriver() {
        Finish();
        kvSetWindowFrontend(nullptr);
        for (int fd : wakePipe)
            if (fd >= 0) ::close(fd);
    }

    SheetDriver(const SheetDriver&) = delete;
    SheetDriver& operator=(const SheetDriver&) = delete;

    // Prepares the prefix as the program does and runs WinMain on the
    // user-interface thread.
    void Start() {
        EnsurePrefix(BundledCatalogue());
        ui = std::thread([this] {
            wchar_t commandLine[] = L"";
            int code = WinMain(OstrelModule(), nullptr, commandLine, 1);
            std::lock_guard lock(mutex);
            exitCode = code;
            finished = true;
            changed.notify_all();
        });
    }

    // WinMain has returned, within the time.
    bool WaitForExit(Milliseconds timeout = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return finished; });
    }
    int ExitCode() {
        std::lock_guard lock(mutex);
        return exitCode;
    }

    // Runs body on the user-interface thread; true once it has run or waits
    // for the user inside.
    bool Run(std::function<void()> body, Milliseconds timeout = std::chrono::seconds(60)) {
        auto task = std::make_shared<Task>(std::move(body));
        {
            std::lock_guard lock(mutex);
            if (finished) return false;
            tasks.push_back(task);
        }
        char byte = 1;
        if (::write(wakePipe[1], &byte, 1) < 0) { /* the pipe is full: a wake is pending anyway */ }
        std::unique_lock lock(mutex);
        changed.wait_for(lock, timeout, [&] { return task->reported || finished; });
        return task->reported;
    }

    kvSUiView View() {
        auto view = std::make_shared<kvSUiView>();
        if (!Run([view] { *view = kvUiSnapshot(); })) return kvSUiView{};
        return *view;
    }

    // Polls the view until the condition holds.
    bool WaitFor(const std::function<bool(const kvSUiView&)>& condition,
                 Milliseconds timeout = std::chrono::seconds(30)) {
        return WaitUntil([&] { return !Finished() && condition(View()); }, timeout);
    }

    bool WaitForSheet(Milliseconds timeout = std::chrono::seconds(30)) {
        return WaitFor([](const kvSUiView& v) { return v.hasSheet && v.sheet.activePage >= 0; }, timeout);
    }

    // The text of the top message box once one is up; nothing on time-out.
    std::optional<std::wstring> WaitForMessageBox(Milliseconds timeout = std::chrono::seconds(30)) {
        std::optional<std::wstring> text;
        WaitFor(
            [&](const kvSUiView& v) {
                if (v.messageBoxes.empty()) return false;
                text = v.messageBoxes.back().text;
                return true;
            },
            timeout);
        return text;
    }

    // Waits for a message box, closes it and returns its text (empty when
    // none came).
    std::wstring TakeMessageBox(Milliseconds timeout = std::chrono::seconds(30)) {
        std::optional<std::wstring> text = WaitForMessageBox(timeout);
        if (!text) return std::wstring();
        CloseMessageBox();
        return *text;
    }

    // ---- actions, as a user does them; false when the user could not ----------
    bool Click(int id) {
        return Act([id] {
            HWND control = kvUiFindControl(id);
            return std::pair{kvUiAcceptsInput(control), [control] { kvUiClick(control); }};
        });
    }
    // Picks the item with this text (exact, letter case ignored).
    bool Pick(int id, const std::wstring& text) {
        return Act([id, text] {
            HWND list = kvUiFindControl(id);
            LRESULT index = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(text.c_str()));
            bool possible = kvUiAcceptsInput(list) && index != CB_ERR;
            return std::pair{possible, [list, index] { kvUiSelectListItem(list, static_cast<int>(index)); }};
        });
    }
    bool ShowPage(int index) {
        return Act([index] { return std::pair{kvUiSheetAcceptsInput(), [index] { kvUiShowPage(index); }}; });
    }
    bool PressOk() {
        return Act([] { return std::pair{kvUiSheetAcceptsInput(), [] { kvUiPressOk(); }}; });
    }
    bool PressCancel() {
        return Act([] { return std::pair{kvUiSheetAcceptsInput(), [] { kvUiPressCancel(); }}; });
    }
    bool CloseMessageBox() {
        auto closed = std::make_shared<bool>(false);
        return Run([closed] { *closed = kvUiCloseMessageBox(); }) && *closed;
    }

    // ---- reading ------------------------------------------------------------------
    // A control of page (0 Configure, 1 Tune, 2 Status) as the sheet shows it.
    static std::optional<kvSControlView> ControlOf(const kvSUiView& view, int page, int id) {
        if (!view.hasSheet || page < 0 || static_cast<std::size_t>(page) >= view.sheet.pages.size())
            return std::nullopt;
        for (const kvSControlView& control : view.sheet.pages[page].controls)
            if (control.id == id) return control;
        return std::nullopt;
    }
    std::optional<kvSControlView> Control(int page, int id) { return ControlOf(View(), page, id); }
    std::wstring Text(int page, int id) {
        std::optional<kvSControlView> control = Control(page, id);
        return control ? control->text : L"<no control>";
    }

    // Every message box shown so far, first first.
    std::vector<std::wstring> MessageBoxHistory() {
        std::lock_guard lock(mutex);
        return boxHistory;
    }
    // How often the wait cursor was put up so far.
    int WaitCursorsShown() {
        std::lock_guard lock(mutex);
        return waitCursorsShown;
    }
    bool SheetEverShown() {
        std::lock_guard lock(mutex);
        return sheetShown;
    }
    bool Finished() {
        std::lock_guard lock(mutex);
        return finished;
    }

    // Ends the program's run as a user would (closing boxes, then Cancel) and
    // waits for the user-interface thread.
    void Finish() {
        if (!ui.joinable()) return;
        WaitUntil(
            [this] {
                if (Finished()) return true;
                Run([] {
                    while (kvUiCloseMessageBox()) {
                    }
                    if (kvUiSheetAcceptsInput()) kvUiPressCancel();
                },
                    std::chrono::seconds(1));
                return WaitForExit(std::chrono::milliseconds(200));
            },
            std::chrono::seconds(60));
        ui.join();
    }

    // ---- the frontend ------------------------------------------------------------
    void WaitForInput(int wakeDescriptor) override {
        RecordShown();
        ReportRunning();
        pollfd descriptors[] = {{wakeDescriptor, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        ::poll(descriptors, std::size(descriptors), HasTask() ? 0 : -1);
        char bytes[64];
        while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
        // Messages first: whatever the test posted before it asked for a task
        // is dispatched before the task runs.
        if (descriptors[0].revents & POLLIN) return;
        RunOneTask();
    }
    void ModelChanged() override {}
    void CursorChanged(HCURSOR cursor) override {
        std::lock_guard lock(mutex);
        if (cursor == LoadCursorW(nullptr, IDC_WAIT)) ++waitCursorsShown;
    }

private:
    struct Task {
        explicit Task(std::function<void()> body) : body(std::move(body)) {}
        std::function<void()> body;
        bool reported = false;
    };

    // check() runs first and tells whether the user could act; only then does
    // the action run (which may wait for the user inside).
    template <typename Check>
    bool Act(Check check) {
        auto possible = std::make_shared<bool>(false);
        bool ran = Run([possible, check] {
            auto [can, action] = check();
            *possible = can;
            if (can) action();
        });
        // Written before the task reported, which Run waited for.
        return ran && *possible;
    }

    bool HasTask() {
        std::lock_guard lock(mutex);
        return !tasks.empty();
    }

    void RunOneTask() {
        std::shared_ptr<Task> task;
        {
            std::lock_guard lock(mutex);
            if (tasks.empty()) return;
            task = tasks.front();
            tasks.pop_front();
            running.push_back(task);
        }
        task->body();
        std::lock_guard lock(mutex);
        running.pop_back();
        task->reported = true;
        changed.notify_all();
    }

    // A task still running has stopped to wait for the user.
    void ReportRunning() {
        std::lock_guard lock(mutex);
        for (const std::shared_ptr<Task>& task : running) task->reported = true;
        changed.notify_all();
    }

    void RecordShown() {
        kvSUiView view = kvUiSnapshot();
        std::lock_guard lock(mutex);
        if (view.hasSheet) sheetShown = true;
        std::size_t common = 0;
        while (common < view.messageBoxes.size() && common < shownBoxes.size() &&
               view.messageBoxes[common].text == shownBoxes[common])
            ++common;
        shownBoxes.resize(common);
        for (std::size_t i = common; i < view.messageBoxes.size(); ++i) {
            shownBoxes.push_back(view.messageBoxes[i].text);
            boxHistory.push_back(view.messageBoxes[i].text);
        }
    }

    int wakePipe[2] = {-1, -1};
    std::thread ui;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Task>> tasks;
    std::vector<std::shared_ptr<Task>> running;
    std::vector<std::wstring> shownBoxes;  // the boxes up at the last look
    std::vector<std::wstring> boxHistory;
    bool sheetShown = false;
    int waitCursorsShown = 0;
    bool finished = false;
    int exitCode = -1000;
};
