// The modal sheet and message boxes, run as the program runs them on a
// user-interface thread and driven from the test's thread through the
// headless driver.
#include <atomic>
#include <cwchar>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/headless_driver.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/window/dummy_dialogs.h"

namespace {

using namespace dummy;

constexpr UINT kPing = WM_USER + 5;   // posted to the main window by a closing page
constexpr UINT kCount = WM_USER + 6;  // posted from another thread while a box is up
// This and kBoxAnswered are not sent to a window; they mark in the log when the sheet returned and
// when a message box was answered.
constexpr UINT kSheetReturned = 0x7001;
constexpr UINT kBoxAnswered = 0x7002;
// Stands in the page field for the main window; the pages themselves are 0 to 2.
constexpr int kMainWindow = -1;

EventLog events;
// Atomic, like the handles below, because the user-interface thread writes them while the test's
// thread and its helper threads read them.
std::atomic<int> counted{0};
std::atomic<HWND> mainWindow{nullptr};
// Filled when a page is built and left as it is when the page goes, so that a test can try the
// handles of destroyed dialogs.
std::atomic<HWND> pageDialogs[3];

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kPing) events.Add({kMainWindow, kPing, static_cast<int>(wParam), 0});
    if (message == kCount) ++counted;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A page as the program's pages behave: fills its list at creation, reports
// the selected item's data in its text, asks with a message box, and posts
// to the main window and quits when the sheet closes.
BOOL CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The three pages share this procedure and tell themselves apart by the index kept in
    // DWL_USER. It is stored during WM_INITDIALOG, so that case takes the index from the page
    // structure instead.
    int page = static_cast<int>(GetWindowLongW(dialog, DWL_USER));
    switch (message) {
    case WM_INITDIALOG: {
        // In a sheet, lParam points to the page's PROPSHEETPAGEW and is not the parameter itself,
        // as it is in a plain dialog.
        page = static_cast<int>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
        SetWindowLongW(dialog, DWL_USER, page);
        pageDialogs[page] = dialog;
        events.Add({page, WM_INITDIALOG, 0, 0});
        // No item is selected here, so a new page shows a list with two items and no selection.
        for (auto [text, data] : {std::pair{L"alpha", 10}, std::pair{L"Beta", 20}}) {
            LRESULT index = SendDlgItemMessageW(dialog, kPlainList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            SendDlgItemMessageW(dialog, kPlainList, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
        }
        return FALSE;
    }
    case WM_COMMAND:
        events.Add({page, WM_COMMAND, LOWORD(wParam), HIWORD(wParam)});
        if (LOWORD(wParam) == kButton && HIWORD(wParam) == BN_CLICKED) {
            // Does not return until the box is closed. The click is therefore logged before the
            // box opens and the answer after it closes, which the tests use to see where the
            // procedure stands.
            int answer = MessageBoxW(nullptr, L"Beacon Tuned Successfully!", L"Caption", MB_OK);
            events.Add({page, kBoxAnswered, answer, 0});
            return TRUE;
        }
        if (LOWORD(wParam) == kPlainList && HIWORD(wParam) == CBN_SELCHANGE) {
            auto list = reinterpret_cast<HWND>(lParam);
            LRESULT data = SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(SendMessageW(list, CB_GETCURSEL, 0, 0)), 0);
            wchar_t text[32];
            std::swprintf(text, 32, L"data %ld", static_cast<long>(data));
            SetDlgItemTextW(dialog, kStatus, text);
            // The data decides about the button: "Beta" with 20 disables it, "alpha" with 10
            // enables it again.
            EnableWindow(GetDlgItem(dialog, kButton), data != 20);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        events.Add({page, WM_NOTIFY, 0, header->code});
        if (header->code == PSN_APPLY || header->code == PSN_RESET) {
            // Posted and not sent, so the main window gets it from the loop that runs after the
            // sheet has returned.
            PostMessageW(mainWindow, kPing, static_cast<WPARAM>(page), 0);
            // Each built page asks for the quit, but the shell's loop ends at the first WM_QUIT it
            // gets.
            PostQuitMessage(0);
        }
        SetWindowLongW(header->hwndFrom, DWL_MSGRESULT, 0);  // the sender is the sheet
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// The shell's part: a main window, the sheet, then the message loop.
void RunShell(UINT startPage, std::atomic<INT_PTR>* result) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = MainProc;
    windowClass.lpszClassName = L"Sheet Test Main";
    RegisterClassW(&windowClass);
    mainWindow = CreateWindowExW(0, L"Sheet Test Main", L"main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Module(), nullptr);

    // The header points to this array, so it has to live until PropertySheetW returns.
    PROPSHEETPAGEW pages[3]{};
    const struct {
        UINT dialog;
        DWORD flags;
        // Either a text or a string number packed by MAKEINTRESOURCEW; without PSP_USETITLE it is
        // not used, and the title comes from the template's caption.
        LPCWSTR title;
    } setup[] = {{kFirstPage, PSP_USETITLE, L"One"},
                 {kSecondPage, PSP_USETITLE, MAKEINTRESOURCEW(kSecondTitle)},
                 {kThirdPage, PSP_DEFAULT, nullptr}};
    for (int i = 0; i < 3; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEW);
        pages[i].dwFlags = setup[i].flags;
        pages[i].hInstance = Module();
        pages[i].pszTemplate = MAKEINTRESOURCEW(setup[i].dialog);
        pages[i].pszTitle = setup[i].title;
        pages[i].pfnDlgProc = PageProc;
        // The index that PageProc reads back when the page is built.
        pages[i].lParam = i;
    }
    PROPSHEETHEADERW header{};
    header.dwSize = 40;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | 0x2000;
    header.hwndParent = mainWindow;
    header.hInstance = Module();
    header.pszCaption = L"Korvex Beacon Configuration";
    header.nPages = 3;
    header.nStartPage = startPage;
    header.ppsp = pages;
    *result = PropertySheetW(&header);
    // Logged between the sheet and the loop, so the log shows which messages were handled on
    // either side of the return.
    events.Add({kMainWindow, kSheetReturned, 0, 0});

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Puts the exit code in the id field.
    events.Add({kMainWindow, WM_QUIT, static_cast<int>(message.wParam), 0});
    DestroyWindow(mainWindow);
    UnregisterClassW(L"Sheet Test Main", nullptr);
}

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        events.Take();
        counted = 0;
    }
    void Start(UINT startPage = 0) {
        // The shell runs on the driver's thread, which therefore owns the main window, the sheet
        // and the pages.
        driver.Start([this, startPage] { RunShell(startPage, &result); });
        ASSERT_TRUE(driver.WaitForSheet());
    }
    // Everything the UI thread logged up to now: a read runs after every
    // action issued before it.
    std::vector<Event> Logged() {
        driver.View();
        return events.Take();
    }

    TempPrefix prefix;
    // Neither 1 for OK nor 0 for Cancel, so a sheet that did not return cannot pass for one that
    // did.
    std::atomic<INT_PTR> result{-2};
    // Declared last and so destroyed first, while result, which the thread's body writes, still
    // exists.
    kvCHeadlessDriver driver;
};

const Event kInit0{0, WM_INITDIALOG, 0, 0}, kActive0{0, WM_NOTIFY, 0, PSN_SETACTIVE};
const Event kInit1{1, WM_INITDIALOG, 0, 0}, kActive1{1, WM_NOTIFY, 0, PSN_SETACTIVE};
const Event kInit2{2, WM_INITDIALOG, 0, 0}, kActive2{2, WM_NOTIFY, 0, PSN_SETACTIVE};

// Page 1 is not shown in this test, so it is not built and gets no PSN_APPLY. Pages 0 and 2 get
// theirs in page order, although page 0 was shown again last.
TEST_F(SheetTest, APageIsBuiltWhenFirstShownAndOkAppliesToTheBuiltPagesOnly) {
    Start();
    EXPECT_EQ(Logged(), (std::vector<Event>{kInit0, kActive0}));

    ASSERT_TRUE(driver.ShowPage(2));
    EXPECT_EQ(Logged(), (std::vector<Event>{kInit2, kActive2}));
    ASSERT_TRUE(driver.ShowPage(0));
    EXPECT_EQ(Logged(), (std::vector<Event>{kActive0})) << "built once, activated on every switch";

    ASSERT_TRUE(driver.PressOk());
    ASSERT_TRUE(driver.WaitUntilFinished());
    // The pages' posts are dispatched after the sheet returned, before WM_QUIT.
    EXPECT_EQ(events.Take(), (std::vector<Event>{{0, WM_NOTIFY, 0, PSN_APPLY},
                                                 {2, WM_NOTIFY, 0, PSN_APPLY},
                                                 {kMainWindow, kSheetReturned, 0, 0},
                                                 {kMainWindow, kPing, 0, 0},
                                                 {kMainWindow, kPing, 2, 0},
                                                 {kMainWindow, WM_QUIT, 0, 0}}));
    EXPECT_EQ(result, 1);
    // The dialogs are gone: calls on kept handles find no window.
    EXPECT_FALSE(IsWindow(pageDialogs[0]));
    // Goes through a handle kept since page 2 was built; the call has to fail and not reach some
    // other window.
    EXPECT_FALSE(SetDlgItemTextW(pageDialogs[2], kStatus, L"late"));
}

TEST_F(SheetTest, CancelResetsEveryBuiltPageAndNoOther) {
    // Opens on page 1, so page 0 is not built and must get no PSN_RESET.
    Start(1);
    ASSERT_TRUE(driver.ShowPage(2));
    EXPECT_EQ(Logged(), (std::vector<Event>{kInit1, kActive1, kInit2, kActive2}));

    ASSERT_TRUE(driver.PressCancel());
    ASSERT_TRUE(driver.WaitUntilFinished());
    std::vector<Event> closing = events.Take();
    // Guards the two lookups below; the events after the resets are left to the test for OK.
    ASSERT_GE(closing.size(), 2u);
    EXPECT_EQ(closing[0], (Event{1, WM_NOTIFY, 0, PSN_RESET}));
    EXPECT_EQ(closing[1], (Event{2, WM_NOTIFY, 0, PSN_RESET}));
    EXPECT_EQ(result, 0);
}

TEST_F(SheetTest, AQuitRequestEndsTheSheetAsCancel) {
    Start();
    // The log has not been emptied since the start, so it still holds the page's creation and
    // activation at 0 and 1, and the reset is at index 2.
    driver.Stop();
    std::vector<Event> closing = events.Take();
    ASSERT_GE(closing.size(), 3u);
    EXPECT_EQ(closing[2], (Event{0, WM_NOTIFY, 0, PSN_RESET}));
    EXPECT_EQ(result, 0);
}

TEST_F(SheetTest, TheViewShowsCaptionTabsTheActivePageAndItsControls) {
    Start();
    std::optional<kvSUiView> view = driver.View();
    ASSERT_TRUE(view && view->hasSheet);
    EXPECT_EQ(view->sheet.caption, L"Korvex Beacon Configuration");
    ASSERT_EQ(view->sheet.pages.size(), 3u);
    EXPECT_EQ(view->sheet.pages[0].title, L"One");
    EXPECT_EQ(view->sheet.pages[1].title, L"Second") << "a title given as a string number";
    EXPECT_EQ(view->sheet.pages[2].title, L"Third") << "no title: the template's caption";
    EXPECT_EQ(view->sheet.activePage, 0);
    // Pages that were not shown yet have their titles in the view, but no dialog.
    EXPECT_FALSE(view->sheet.pages[1].created);

    const kvSPageView& page = view->sheet.pages[0];
    EXPECT_EQ(page.cx, 80);
    // The view lists the controls in the order of the template's rows, so both can be compared
    // index by index.
    ASSERT_EQ(page.controls.size(), std::size(kPageRows));
    for (std::size_t i = 0; i < page.controls.size(); ++i) {
        EXPECT_EQ(page.controls[i].id, kPageRows[i].id) << "control " << i;
        EXPECT_EQ(page.controls[i].kind, kPageRows[i].kind) << "control " << i;
        EXPECT_EQ(page.controls[i].y, kPageRows[i].y) << "control " << i;
        EXPECT_EQ(page.controls[i].cy, kPageRows[i].cy) << "control " << i;
    }
    EXPECT_TRUE(page.controls[0].focused) << "the first focusable control";
    EXPECT_EQ(driver.ItemTexts(kPlainList), (std::vector<std::wstring>{L"alpha", L"Beta"}));
    // -1 stands for no selection, as the procedure fills the list without picking an item.
    EXPECT_EQ(driver.Selection(kPlainList), -1);
    EXPECT_EQ(driver.Text(kStatus), L"idle");
}

TEST_F(SheetTest, TheDriverPicksItemsAndReadsWhatTheDialogProcedureMadeOfThem) {
    Start();
    Logged();
    // The text is matched without regard to case. The pick makes the procedure write the item's
    // data into the status text and disable the button, and the reads below see the result.
    ASSERT_TRUE(driver.SelectItem(kPlainList, L"BETA"));
    EXPECT_EQ(driver.Text(kStatus), L"data 20");
    EXPECT_EQ(driver.SelectedText(kPlainList), L"Beta");
    EXPECT_EQ(driver.SelectedData(kPlainList), 20);
    EXPECT_FALSE(driver.Enabled(kButton));
    EXPECT_FALSE(driver.Click(kButton)) << "disabled by the procedure";

    ASSERT_TRUE(driver.SelectItem(kPlainList, 0));
    EXPECT_EQ(driver.Text(kStatus), L"data 10");
    EXPECT_TRUE(driver.Enabled(kButton));
    EXPECT_FALSE(driver.SelectItem(kPlainList, L"gamma"));
    EXPECT_FALSE(driver.SelectItem(kPlainList, 2));
    // Just the two picks that worked are logged; the click on the disabled button and the picks of
    // missing items reached no procedure.
    EXPECT_EQ(Logged(), (std::vector<Event>{{0, WM_COMMAND, kPlainList, CBN_SELCHANGE},
                                            {0, WM_COMMAND, kPlainList, CBN_SELCHANGE}}));
}

TEST_F(SheetTest, AMessageBoxIsModalAndKeepsDispatchingPostedMessages) {
    Start();
    Logged();
    // Returns although the procedure is still inside MessageBoxW, which lets the test go on and
    // look at the box.
    ASSERT_TRUE(driver.Click(kButton));
    std::optional<kvSMessageBoxView> box = driver.WaitForMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, L"Beacon Tuned Successfully!");
    EXPECT_EQ(box->caption, L"Caption");

    constexpr int kPosts = 50;
    std::thread poster([] {
        for (int i = 0; i < kPosts; ++i) PostMessageW(mainWindow, kCount, 0, 0);
    });
    poster.join();
    // The shell's own loop has not begun yet, so the count can reach 50 only if the box's loop
    // dispatches messages for other windows.
    EXPECT_TRUE(WaitUntil([] { return counted.load() == kPosts; }));

    // While the box is up the sheet refuses OK, a page switch and a pick; the log below shows no
    // trace of them.
    EXPECT_FALSE(driver.PressOk()) << "the box is in the way";
    EXPECT_FALSE(driver.ShowPage(1));
    EXPECT_FALSE(driver.SelectItem(kPlainList, 0));
    ASSERT_TRUE(driver.CloseMessageBox());
    EXPECT_FALSE(driver.CloseMessageBox()) << "only one was shown";
    EXPECT_EQ(Logged(), (std::vector<Event>{{0, WM_COMMAND, kButton, BN_CLICKED}, {0, kBoxAnswered, IDOK, 0}}));
    // With the box closed the same action works again and ends the sheet.
    EXPECT_TRUE(driver.PressOk());
    EXPECT_TRUE(driver.WaitUntilFinished());
}

TEST_F(SheetTest, AnActionReturnsOnceItsProcedureReturnedOrWaitsInTheBoxItOpened) {
    Start();
    EXPECT_EQ(driver.SheetShows(), 1);
    Logged();
    // Read straight from the log, not through the UI thread.
    ASSERT_TRUE(driver.SelectItem(kPlainList, 0));
    // Taking the events directly would find none if SelectItem returned before the procedure had
    // run.
    EXPECT_EQ(events.Take(), (std::vector<Event>{{0, WM_COMMAND, kPlainList, CBN_SELCHANGE}}));
    ASSERT_TRUE(driver.Click(kButton));
    // The answer is missing here because the procedure is still waiting in the box; it is logged
    // after the box is closed.
    EXPECT_EQ(events.Take(), (std::vector<Event>{{0, WM_COMMAND, kButton, BN_CLICKED}}));
    EXPECT_EQ(driver.MessageBoxShows(), 1) << "the box is up";
    ASSERT_TRUE(driver.CloseMessageBox());
    EXPECT_EQ(Logged(), (std::vector<Event>{{0, kBoxAnswered, IDOK, 0}}));

    ASSERT_TRUE(driver.Click(kButton));
    ASSERT_TRUE(driver.CloseMessageBox());
    // The count covers every box shown so far, open or closed.
    EXPECT_EQ(driver.MessageBoxShows(), 2);
    EXPECT_EQ(driver.SheetShows(), 1);
}

// Where the focus is, as one number: the focused control's id on the page,
// or one of the sheet's own stops.
constexpr int kOnOk = -1, kOnCancel = -2, kOnTabs = -3, kOnNothing = 0;

// The sheet's own stops map to negative numbers, which cannot clash with control ids. With the
// focus on the page, the active page is searched for the focused control, and 0 means that it has
// none.
int FocusOf(const kvSUiView& view) {
    switch (view.sheet.focus) {
        case kvESheetFocus::Ok: return kOnOk;
        case kvESheetFocus::Cancel: return kOnCancel;
        case kvESheetFocus::Tabs: return kOnTabs;
        case kvESheetFocus::Page: break;
    }
    for (const kvSControlView& control : view.sheet.pages[view.sheet.activePage].controls)
        if (control.focused) return control.id;
    return kOnNothing;
}

TEST_F(SheetTest, TabGoesRoundThePageOkCancelAndTheTabsAndLeavesADisabledControl) {
    Start();
    auto focus = [this] { return FocusOf(*driver.View()); };
    // Runs the move on the user-interface thread, which owns the sheet.
    auto tab = [this](bool backwards) { return driver.Call([backwards] { kvUiMoveFocus(backwards); }); };
    EXPECT_EQ(focus(), kButton);
    struct Step {
        const char* legend;
        bool backwards;
        int focused;
    };
    // Each step starts where the one before it left the focus: button, list, OK, Cancel, tab strip
    // and round again, then the same way back to the list.
    const Step steps[] = {
        {"the text is skipped", false, kPlainList}, {"after the page's last control, OK", false, kOnOk},
        {"then Cancel", false, kOnCancel},          {"then the tab strip", false, kOnTabs},
        {"round again", false, kButton},            {"Shift-Tab: the tab strip", true, kOnTabs},
        {"Shift-Tab: Cancel", true, kOnCancel},     {"Shift-Tab: OK", true, kOnOk},
        {"Shift-Tab: the page's last control", true, kPlainList},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(tab(step.backwards)) << step.legend;
        EXPECT_EQ(focus(), step.focused) << step.legend;
    }
    // The focus is on the list now. Going back from it must pass the disabled button and reach the
    // tab strip, and going forward from there must pass it again and end on the list.
    ASSERT_TRUE(driver.SelectItem(kPlainList, L"Beta"));  // the procedure disables the button
    ASSERT_TRUE(tab(true));
    EXPECT_EQ(focus(), kOnTabs) << "the disabled button is passed over";
    ASSERT_TRUE(tab(false));
    EXPECT_EQ(focus(), kPlainList) << "the only focusable control left";
}

TEST_F(SheetTest, APageSwitchKeepsTheFocusOnTheTabStripAndOtherwiseGivesItToThePage) {
    Start();
    auto focus = [this] { return FocusOf(*driver.View()); };
    auto tab = [this](bool backwards) { return driver.Call([backwards] { kvUiMoveFocus(backwards); }); };
    // One step back from the page's first control leads to the tab strip.
    ASSERT_TRUE(tab(true));
    ASSERT_EQ(focus(), kOnTabs);
    ASSERT_TRUE(driver.ShowPage(1));
    EXPECT_EQ(focus(), kOnTabs) << "Left and Right on the tabs stay there";
    // Moves the focus off the strip to Cancel, so that the next page switch starts from a stop
    // that does not keep it.
    ASSERT_TRUE(tab(true));
    ASSERT_EQ(focus(), kOnCancel);
    ASSERT_TRUE(driver.ShowPage(2));
    EXPECT_EQ(focus(), kButton) << "an F key from Cancel: the page's first control";
    // Back to the strip once more, so that the click below has a focus to take away.
    ASSERT_TRUE(tab(true));
    ASSERT_TRUE(driver.Click(kButton));
    EXPECT_EQ(FocusOf(*driver.View()), kButton) << "a click takes the focus from the tabs";
    // The click opened a box, which has to be closed before the sheet takes any action.
    ASSERT_TRUE(driver.CloseMessageBox());
    EXPECT_TRUE(driver.PressCancel());
    EXPECT_TRUE(driver.WaitUntilFinished());
}

TEST(HeadlessDriver, KeepsTheExitCodeOfAMainBody) {
    TempPrefix prefix;
    kvCHeadlessDriver driver;
    driver.StartMain([] {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0)) DispatchMessageW(&message);
        // Adds 1, so that the 42 expected below can only be the value the body returned and not
        // the 41 carried by WM_QUIT.
        return static_cast<int>(message.wParam) + 1;
    });
    EXPECT_EQ(driver.ExitCode(), std::nullopt) << "still running";
    // Runs on the driver's thread, as the quit request must go to the queue that its loop reads.
    ASSERT_TRUE(driver.Call([] { PostQuitMessage(41); }));
    ASSERT_TRUE(driver.WaitUntilFinished());
    EXPECT_EQ(driver.ExitCode(), 42);
}

// Records what the frontend was told, in the order it was told.
class CursorFrontend final : public kvIWindowFrontend {
public:
    std::vector<HCURSOR> shown;
    void WaitForInput(int) override {}
    void ModelChanged() override {}
    void CursorChanged(HCURSOR cursor) override { shown.push_back(cursor); }
};

TEST(WaitCursor, TheFrontendShowsTheCursorBeforeSetCursorReturns) {
    CursorFrontend frontend;
    kvSetWindowFrontend(&frontend);
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    HCURSOR previous = SetCursor(wait);
    // No message loop runs in this test, so the frontend must have been told from inside SetCursor
    // itself, and exactly once.
    EXPECT_EQ(frontend.shown, std::vector<HCURSOR>{wait});
    EXPECT_TRUE(kvUiSnapshot().busy);
    // SetCursor answers the cursor it replaced; with the wait cursor gone, the snapshot is no
    // longer busy.
    EXPECT_EQ(SetCursor(previous), wait);
    EXPECT_FALSE(kvUiSnapshot().busy);
    kvSetWindowFrontend(nullptr);
}

}  // namespace
