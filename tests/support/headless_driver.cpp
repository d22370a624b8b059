/*
 * Runs a program's window code on a thread of its own and lets a test drive it from outside.
 * Post() carries work to that thread's queue; reads, actions and waits are built on it, so the
 * window model is touched only there and the test sees snapshots. In the other direction the
 * frontend callbacks raise counters under the mutex and wake whoever waits on changed. StartMain()
 * has to come first, since Post() fails until a UI thread is known.
 */
#include "tests/support/headless_driver.h"

#include <poll.h>

#include "platform/window/window_model.h"

kvCHeadlessDriver::kvCHeadlessDriver(std::chrono::milliseconds timeout) : timeout(timeout), cursor(GetCursor()) {
    kvSetWindowFrontend(this);
}

// The thread is joined before the frontend is unset, so no callback can reach a driver that is
// already gone.
kvCHeadlessDriver::~kvCHeadlessDriver() {
    Stop();
    kvSetWindowFrontend(nullptr);
}

void kvCHeadlessDriver::Start(std::function<void()> body) {
    StartMain([body = std::move(body)] {
        body();
        return 0;
    });
}

// Returns once the new thread has published its ui, so a Post() right after it has a target. A
// call while a thread is still held does nothing.
void kvCHeadlessDriver::StartMain(std::function<int()> main) {
    if (thread.joinable()) return;
    thread = std::thread([this, main = std::move(main)] {
        {
            std::lock_guard lock(mutex);
            ui = kvCUiThread::CurrentShared();
        }
        changed.notify_all();
        int code = main();
        {
            std::lock_guard lock(mutex);
            // Set together with finished under one lock, so whoever sees finished also finds the
            // code.
            exitCode = code;
            finished = true;
        }
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return ui != nullptr; });
}

void kvCHeadlessDriver::Stop() {
    if (!thread.joinable()) return;
    // Not waited for: the quit request only has to be queued.
    Post([](kvCUiCall&) { PostQuitMessage(0); }, 0);
    // Has no time limit: it lasts until main returns.
    thread.join();
}

bool kvCHeadlessDriver::WaitUntilFinished() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [this] { return finished; });
}

bool kvCHeadlessDriver::Finished() { return Locked(finished); }
std::optional<int> kvCHeadlessDriver::ExitCode() { return Locked(exitCode); }

// ---- the frontend side, on the UI thread ---------------------------------------

void kvCHeadlessDriver::WaitForInput(int wakeDescriptor) {
    // The actions running have come as far as they can without the user.
    for (kvCUiCall* call : acting) call->Report();
    // All input comes as calls through the queue, so waiting for it is
    // waiting for the queue.
    pollfd wake{wakeDescriptor, POLLIN, 0};
    ::poll(&wake, 1, -1);
}

void kvCHeadlessDriver::Changed() {
    {
        std::lock_guard lock(mutex);
        ++changes;
    }
    changed.notify_all();
}

void kvCHeadlessDriver::ModelChanged() {
    // Counts what came up since the last change: a sheet, message boxes.
    const kvCUiThread& shown = kvCUiThread::Current();
    {
        std::lock_guard lock(mutex);
        // Only the step from no sheet to a sheet counts; further changes while it is up do not.
        if (shown.sheet && !sheetUp) ++sheetShows;
        sheetUp = shown.sheet != nullptr;
        // Only growth counts: from 1 box to 3 adds 2, and falling back to 1 adds nothing but
        // lowers the mark for the next one.
        if (shown.messageBoxes.size() > boxesUp)
            messageBoxShows += static_cast<int>(shown.messageBoxes.size() - boxesUp);
        boxesUp = shown.messageBoxes.size();
    }
    Changed();
}

void kvCHeadlessDriver::CursorChanged(HCURSOR shown) {
    {
        std::lock_guard lock(mutex);
        cursor = shown;
        if (shown == LoadCursorW(nullptr, IDC_WAIT)) ++waitCursorShows;
        ++changes;
    }
    changed.notify_all();
}

// ---- carrying work over ---------------------------------------------------------

long kvCHeadlessDriver::RemainingMs(std::chrono::steady_clock::time_point deadline) const {
    // The cast drops fractions, so 0.9 ms left gives 0, as does a deadline already past.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<long>(left.count()) : 0;
}

// With timeoutMs 0 the result only says that the call was queued; otherwise it says whether the
// call was done or reported in time.
bool kvCHeadlessDriver::Post(std::function<void(kvCUiCall&)> body, long timeoutMs) {
    std::shared_ptr<kvCUiThread> target;
    {
        // The lock covers only the copy. Holding it during the wait below would block the UI
        // thread in its own callbacks, which take the same mutex.
        std::lock_guard lock(mutex);
        target = ui;
    }
    if (!target) return false;
    auto call = std::make_shared<kvCUiCall>(std::move(body));
    if (!target->queue.PostCall(call)) return false;
    return timeoutMs == 0 || call->Wait(timeoutMs);
}

// After false by timeout the function may still run later, so it must own whatever it writes to.
bool kvCHeadlessDriver::Call(std::function<void()> function) {
    return Post([function = std::move(function)](kvCUiCall&) { function(); }, static_cast<long>(timeout.count()));
}

// The check and the action share one call on the UI thread, so no other queued call comes between
// them. If perform opens a modal loop, WaitForInput() reports the call and the test goes on while
// perform is still running. False means refused, not queued or timed out.
bool kvCHeadlessDriver::Act(std::function<bool()> accept, std::function<void()> perform) {
    auto accepted = std::make_shared<bool>(false);
    // The body touches the driver only while it runs on the UI thread, which
    // the driver outlives.
    bool ran = Post(
        [this, accepted, accept = std::move(accept), perform = std::move(perform)](kvCUiCall& call) {
            *accepted = accept();
            if (!*accepted) return;
            // Kept as a stack: an action that arrives while another sits in its modal loop goes on
            // top and leaves first.
            acting.push_back(&call);
            perform();
            acting.pop_back();
        },
        static_cast<long>(timeout.count()));
    return ran && *accepted;
}

// ---- waiting ----------------------------------------------------------------------

bool kvCHeadlessDriver::WaitFor(const std::function<bool(const kvSUiView&)>& condition) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        unsigned long seen;
        {
            std::lock_guard lock(mutex);
            // Read before the snapshot is taken. If seen is 7 and a change makes it 8 before the
            // wait below, that wait ends at once instead of missing it.
            seen = changes;
        }
        auto view = std::make_shared<kvSUiView>();
        // The added 1 keeps a spent deadline from passing 0, which Post() takes as not waiting at
        // all and would leave the view unfilled.
        if (!Post([view](kvCUiCall&) { *view = kvUiSnapshot(); }, RemainingMs(deadline) + 1)) return false;
        if (condition(*view)) return true;
        std::unique_lock lock(mutex);
        if (!changed.wait_until(lock, deadline, [&] { return changes != seen || finished; })) return false;
        // The program has ended and nothing changed since the snapshot, so another look would show
        // the same. If something did change, the loop looks once more.
        if (finished && changes == seen) return false;
    }
}

bool kvCHeadlessDriver::WaitForSheet() {
    return WaitFor([](const kvSUiView& view) {
        // Ready means that no message box covers the sheet; the page index is tested before it is
        // used.
        return view.hasSheet && !view.sheet.closing && view.messageBoxes.empty() && view.sheet.activePage >= 0 &&
               view.sheet.pages[view.sheet.activePage].created;
    });
}

bool kvCHeadlessDriver::WaitForPage(int index) {
    return WaitFor([index](const kvSUiView& view) {
        return view.hasSheet && view.sheet.activePage == index && view.sheet.pages[index].created;
    });
}

// Gives the last box in the list, or nothing when none came up in time.
std::optional<kvSMessageBoxView> kvCHeadlessDriver::WaitForMessageBox() {
    std::optional<kvSMessageBoxView> box;
    WaitFor([&box](const kvSUiView& view) {
        if (view.messageBoxes.empty()) return false;
        box = view.messageBoxes.back();
        return true;
    });
    return box;
}

// ---- actions -------------------------------------------------------------------------

bool kvCHeadlessDriver::Click(int id) {
    // Shared by both steps and kept alive by them, because they may still run after Act() has
    // timed out here.
    auto control = std::make_shared<HWND>(nullptr);
    return Act(
        [id, control] {
            *control = kvUiFindControl(id);
            return kvUiAcceptsInput(*control);
        },
        [control] { kvUiClick(*control); });
}

bool kvCHeadlessDriver::SelectItem(int id, int index) {
    auto list = std::make_shared<HWND>(nullptr);
    return Act(
        [id, index, list] {
            *list = kvUiFindControl(id);
            // The count is taken in the same call as the selection, so the range check still holds
            // when the item is selected.
            LRESULT count = SendMessageW(*list, CB_GETCOUNT, 0, 0);
            return kvUiAcceptsInput(*list) && index >= 0 && index < count;
        },
        [list, index] { kvUiSelectListItem(*list, index); });
}

bool kvCHeadlessDriver::SelectItem(int id, const std::wstring& text) {
    auto list = std::make_shared<HWND>(nullptr);
    // The search returns -1 when no item matches, which the accept step refuses.
    auto index = std::make_shared<int>(-1);
    return Act(
        [id, text, list, index] {
            *list = kvUiFindControl(id);
            *index = static_cast<int>(SendMessageW(*list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>(text.c_str())));
            return kvUiAcceptsInput(*list) && *index >= 0;
        },
        [list, index] { kvUiSelectListItem(*list, *index); });
}

bool kvCHeadlessDriver::ShowPage(int index) {
    return Act([] { return kvUiSheetAcceptsInput(); }, [index] { kvUiShowPage(index); });
}

bool kvCHeadlessDriver::PressOk() {
    return Act([] { return kvUiSheetAcceptsInput(); }, [] { kvUiPressOk(); });
}

bool kvCHeadlessDriver::PressCancel() {
    return Act([] { return kvUiSheetAcceptsInput(); }, [] { kvUiPressCancel(); });
}

// The closing itself is the accept step, so its success becomes the result and nothing is left to
// perform.
bool kvCHeadlessDriver::CloseMessageBox() {
    return Act([] { return kvUiCloseMessageBox(); }, [] {});
}

// ---- reads ------------------------------------------------------------------------------

std::optional<kvSUiView> kvCHeadlessDriver::View() {
    // On the heap, since a call that timed out may still write its snapshot after this method has
    // returned.
    auto view = std::make_shared<kvSUiView>();
    if (!Call([view] { *view = kvUiSnapshot(); })) return std::nullopt;
    return *view;
}

std::optional<kvSControlView> kvCHeadlessDriver::ControlOf(const kvSUiView& view, int id, int page) {
    if (!view.hasSheet) return std::nullopt;
    int index = page == kActivePage ? view.sheet.activePage : page;
    // Also covers a sheet without an active page, whose index is negative.
    if (index < 0 || static_cast<std::size_t>(index) >= view.sheet.pages.size()) return std::nullopt;
    for (const kvSControlView& control : view.sheet.pages[index].controls)
        if (control.id == id) return control;
    return std::nullopt;
}

std::vector<std::wstring> kvCHeadlessDriver::ItemTextsOf(const kvSControlView& list) {
    std::vector<std::wstring> texts;
    for (const kvSListItemView& item : list.items) texts.push_back(item.text);
    return texts;
}

// Takes a new snapshot each time, so two reads in a row can see different states. For values that
// must belong together, take one View() and use ControlOf() on it.
std::optional<kvSControlView> kvCHeadlessDriver::Control(int id, int page) {
    std::optional<kvSUiView> view = View();
    if (!view) return std::nullopt;
    return ControlOf(*view, id, page);
}

std::wstring kvCHeadlessDriver::Text(int id, int page) {
    auto control = Control(id, page);
    return control ? control->text : std::wstring();
}

// False also when the control is absent or the snapshot failed, so a test for disabled should know
// that the control exists.
bool kvCHeadlessDriver::Enabled(int id, int page) {
    auto control = Control(id, page);
    return control && control->enabled;
}

bool kvCHeadlessDriver::Checked(int id, int page) {
    auto control = Control(id, page);
    return control && control->check == BST_CHECKED;
}

int kvCHeadlessDriver::Selection(int id, int page) {
    auto control = Control(id, page);
    return control ? control->selection : -1;
}

std::wstring kvCHeadlessDriver::SelectedText(int id, int page) {
    auto control = Control(id, page);
    return control && control->selection >= 0 ? control->items[control->selection].text : std::wstring();
}

// 0 stands for no control and no selection too, so it cannot be told from an item whose data is 0.
LPARAM kvCHeadlessDriver::SelectedData(int id, int page) {
    auto control = Control(id, page);
    return control && control->selection >= 0 ? control->items[control->selection].data : 0;
}

std::vector<std::wstring> kvCHeadlessDriver::ItemTexts(int id, int page) {
    auto control = Control(id, page);
    return control ? ItemTextsOf(*control) : std::vector<std::wstring>();
}

// The show counters only ever go up, so compare with an earlier reading to count what one step
// caused.
int kvCHeadlessDriver::SheetShows() { return Locked(sheetShows); }
int kvCHeadlessDriver::MessageBoxShows() { return Locked(messageBoxShows); }
int kvCHeadlessDriver::WaitCursorShows() { return Locked(waitCursorShows); }
HCURSOR kvCHeadlessDriver::Cursor() { return Locked(cursor); }
