// Dialogs from templates and their controls, on the test's own thread:
// radio groups, check boxes, drop-down lists.
#include <gtest/gtest.h>

#include "platform/window/frontend.h"
#include "tests/unit/window/dummy_dialogs.h"

namespace {

using namespace dummy;

// A global, since the dialog procedure gets no pointer to the fixture; SetUp empties it for each
// test.
EventLog events;
// 99 is no BST_ value, so it cannot pass for a state that was read.
UINT checkSeenAtClick = 99;  // BM_GETCHECK of the clicked button, read in its own BN_CLICKED

// Logs the creation parameter in the page field at WM_INITDIALOG, and 0 there for commands, as
// this procedure keeps no tag of its own.
BOOL CALLBACK RecordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        events.Add({static_cast<int>(lParam), message, 0, 0});
        return FALSE;
    case WM_COMMAND:
        events.Add({0, message, LOWORD(wParam), HIWORD(wParam)});
        // lParam is the handle of the control that notifies. Asking it from inside the
        // notification shows whether the state had changed before the message was sent.
        checkSeenAtClick = static_cast<UINT>(SendMessageW(reinterpret_cast<HWND>(lParam), BM_GETCHECK, 0, 0));
        return TRUE;
    default:
        return FALSE;
    }
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the creation: WM_INITDIALOG arrives inside CreateDialogParamW, and
        // the first test expects to find it in the log.
        events.Take();
        dialog = CreateDialogParamW(Module(), MAKEINTRESOURCEW(kControlsDialog), nullptr, RecordingDialogProc, 77);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override { DestroyWindow(dialog); }

    HWND Item(int id) { return GetDlgItem(dialog, id); }
    UINT Check(int id) { return IsDlgButtonChecked(dialog, id); }
    LRESULT List(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendDlgItemMessageW(dialog, id, message, wParam, lParam);
    }
    // Attaches the data at the index that CB_ADDSTRING answers, since a sorted list may insert in
    // the middle: "denmark" added after "Norway" and the blank item gets index 1.
    LRESULT Add(int id, const wchar_t* text, LPARAM data) {
        LRESULT index = List(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        List(id, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
        return index;
    }
    // The index must exist, as an error answer of -1 would turn into a huge string size. The
    // length leaves out the terminator, which CB_GETLBTEXT writes onto the string's own one.
    std::wstring ItemText(int id, LRESULT index) {
        std::wstring text(static_cast<std::size_t>(List(id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index))), L'\0');
        List(id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
        return text;
    }

    HWND dialog = nullptr;
};

TEST_F(DialogTest, TheTemplateBecomesControlsAndInitDialogCarriesTheParameter) {
    // Exactly one event, so building the controls sent the procedure no commands.
    EXPECT_EQ(events.Take(), (std::vector<Event>{{77, WM_INITDIALOG, 0, 0}}));
    wchar_t text[16];
    EXPECT_EQ(GetDlgItemTextW(dialog, kStatus, text, 16), 4u);
    EXPECT_STREQ(text, L"idle");
    EXPECT_FALSE(IsWindowEnabled(Item(kDisabledButton)));
    EXPECT_EQ(GetDlgCtrlID(Item(kButton)), kButton);
    EXPECT_EQ(GetDlgItem(dialog, 4242), nullptr);
}

TEST_F(DialogTest, ClickingARadioButtonChecksItAndUnchecksOnlyItsOwnGroup) {
    // Sets up one checked button in each group; the log is then emptied, so that it holds just
    // what the click causes.
    CheckDlgButton(dialog, kRadioA1, BST_CHECKED);
    CheckDlgButton(dialog, kRadioB1, BST_CHECKED);
    events.Take();

    ASSERT_TRUE(kvUiClick(Item(kRadioA2)));
    EXPECT_EQ(Check(kRadioA1), BST_UNCHECKED);
    EXPECT_EQ(Check(kRadioA2), BST_CHECKED);
    EXPECT_EQ(Check(kRadioB1), BST_CHECKED) << "the next group is left alone";
    EXPECT_EQ(checkSeenAtClick, BST_CHECKED) << "the state changes before BN_CLICKED";
    EXPECT_EQ(events.Take(), (std::vector<Event>{{0, WM_COMMAND, kRadioA2, BN_CLICKED}}));

    // Clicking the checked one again keeps it checked and still notifies.
    ASSERT_TRUE(kvUiClick(Item(kRadioA2)));
    EXPECT_EQ(Check(kRadioA2), BST_CHECKED);
    EXPECT_EQ(events.Take().size(), 1u);
}

// Unlike a click, CheckDlgButton does not look at the group: A1 stays checked when A2 is set, and
// no WM_COMMAND is sent.
TEST_F(DialogTest, SettingACheckTouchesThatButtonOnlyAndNotifiesNothing) {
    events.Take();
    CheckDlgButton(dialog, kRadioA1, BST_CHECKED);
    CheckDlgButton(dialog, kRadioA2, BST_CHECKED);
    EXPECT_EQ(Check(kRadioA1), BST_CHECKED);
    EXPECT_EQ(Check(kRadioA2), BST_CHECKED);
    EXPECT_EQ(Check(kButton), BST_UNCHECKED) << "a push button has no check";
    EXPECT_TRUE(events.Take().empty());
}

TEST_F(DialogTest, ACheckBoxTogglesOnEveryClick) {
    events.Take();
    ASSERT_TRUE(kvUiClick(Item(kCheck)));
    EXPECT_EQ(Check(kCheck), BST_CHECKED);
    ASSERT_TRUE(kvUiClick(Item(kCheck)));
    EXPECT_EQ(Check(kCheck), BST_UNCHECKED);
    // Holds the answer from the second click, which had already cleared the check when it
    // notified.
    EXPECT_EQ(checkSeenAtClick, BST_UNCHECKED);
    EXPECT_EQ(events.Take().size(), 2u);
}

TEST_F(DialogTest, ADisabledControlTakesNoClickAndSendsNothing) {
    events.Take();
    EXPECT_FALSE(kvUiClick(Item(kDisabledButton)));
    // EnableWindow answers whether the window was disabled before the call, so it is FALSE here
    // and TRUE when the button is enabled again below.
    EXPECT_FALSE(EnableWindow(Item(kButton), FALSE)) << "was enabled";
    EXPECT_FALSE(kvUiClick(Item(kButton)));
    // A click sent by the program is ignored too while the button is disabled; the log is checked
    // before the button is enabled again.
    SendMessageW(Item(kButton), BM_CLICK, 0, 0);
    EXPECT_TRUE(events.Take().empty());
    EXPECT_TRUE(EnableWindow(Item(kButton), TRUE)) << "was disabled";
    EXPECT_TRUE(kvUiClick(Item(kButton)));
    EXPECT_EQ(events.Take(), (std::vector<Event>{{0, WM_COMMAND, kButton, BN_CLICKED}}));
}

// Each item's data is the index it must end up at, so data that stayed behind when a later item
// was inserted would show. "Åland" comes last, as its first letter ranks after the plain Latin
// ones; sorted as an A it would stand second.
TEST_F(DialogTest, ASortedListKeepsItsItemsInOrderIgnoringCaseWithTheirData) {
    const struct {
        const wchar_t* text;
        LPARAM data;
    } added[] = {{L"Norway", 3}, {L"", 0}, {L"denmark", 1}, {L"Estonia", 2}, {L"norway", 4}, {L"Åland", 5}};
    for (const auto& item : added) Add(kSortedList, item.text, item.data);

    // Equal texts keep the order they came in; the blank item comes first.
    const std::vector<std::pair<std::wstring, LPARAM>> expected = {
        {L"", 0}, {L"denmark", 1}, {L"Estonia", 2}, {L"Norway", 3}, {L"norway", 4}, {L"Åland", 5}};
    ASSERT_EQ(List(kSortedList, CB_GETCOUNT), static_cast<LRESULT>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ItemText(kSortedList, static_cast<LRESULT>(i)), expected[i].first) << "item " << i;
        EXPECT_EQ(List(kSortedList, CB_GETITEMDATA, i), expected[i].second) << "item " << i;
    }
}

// "b" is selected at index 0; "a" then takes that place, so the selection has to move to 1 to stay
// on "b". The window text of the list is the text of the selected item.
TEST_F(DialogTest, TheSelectionStaysOnItsItemWhenOneIsAddedBeforeIt) {
    Add(kSortedList, L"b", 2);
    ASSERT_EQ(List(kSortedList, CB_SETCURSEL, 0), 0);
    Add(kSortedList, L"a", 1);
    EXPECT_EQ(List(kSortedList, CB_GETCURSEL), 1);
    wchar_t text[8];
    EXPECT_EQ(GetWindowTextW(Item(kSortedList), text, 8), 1);
    EXPECT_STREQ(text, L"b");
}

// Without CBS_SORT an item is appended, so "COM3:" stays first.
TEST_F(DialogTest, AnUnsortedListKeepsTheOrderItemsCameIn) {
    for (const wchar_t* name : {L"COM3:", L"COM1:", L"COM2:"}) Add(kPlainList, name, 0);
    EXPECT_EQ(ItemText(kPlainList, 0), L"COM3:");
    EXPECT_EQ(ItemText(kPlainList, 2), L"COM2:");
}

TEST_F(DialogTest, ExactSearchIgnoresCaseStartsAfterTheGivenItemAndWrapsRound) {
    // Indexes 0 to 4. The search begins one after the start, so -1 begins at 0. From 2 it passes
    // 3, 4 and 0 and finds "COM1:" at 1; from 3 it looks at item 3 itself last.
    for (const wchar_t* name : {L"", L"COM1:", L"com1:", L"COM2:", L"COM10:"}) Add(kPlainList, name, 0);
    const struct {
        const char* legend;
        WPARAM start;
        const wchar_t* text;
        LRESULT found;
    } cases[] = {
        {"from the top", static_cast<WPARAM>(-1), L"Com1:", 1},
        {"after the first match", 1, L"COM1:", 2},
        {"wraps round past the end", 2, L"com1:", 1},
        {"wraps round to the start item itself", 3, L"COM2:", 3},
        {"a start past the end searches from the top", 99, L"COM2:", 3},
        {"the whole text only, not a prefix", static_cast<WPARAM>(-1), L"COM", CB_ERR},
        {"the blank item", 0, L"", 0},
        {"not there", static_cast<WPARAM>(-1), L"COM4:", CB_ERR},
    };
    for (const auto& test : cases)
        EXPECT_EQ(List(kPlainList, CB_FINDSTRINGEXACT, test.start, reinterpret_cast<LPARAM>(test.text)), test.found)
            << test.legend;
}

TEST_F(DialogTest, ListIndexesOutOfRangeAnswerErrorsAndClearTheSelection) {
    EXPECT_EQ(List(kPlainList, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"")), CB_ERR)
        << "an empty list";
    Add(kPlainList, L"only", 7);
    EXPECT_EQ(List(kPlainList, CB_SETCURSEL, 0), 0);
    // One past the end of a list with a single item. The call fails, but it still takes away the
    // selection made just before.
    EXPECT_EQ(List(kPlainList, CB_SETCURSEL, 1), CB_ERR);
    EXPECT_EQ(List(kPlainList, CB_GETCURSEL), CB_ERR) << "a bad index clears the selection";
    EXPECT_EQ(List(kPlainList, CB_GETITEMDATA, 1), CB_ERR);
    EXPECT_EQ(List(kPlainList, CB_SETITEMDATA, 1, 5), CB_ERR);
    EXPECT_EQ(List(kPlainList, CB_GETLBTEXTLEN, 1), CB_ERR);
    // Selects again, so that CB_RESETCONTENT has a selection to clear along with the items.
    List(kPlainList, CB_SETCURSEL, 0);
    List(kPlainList, CB_RESETCONTENT);
    EXPECT_EQ(List(kPlainList, CB_GETCOUNT), 0);
    EXPECT_EQ(List(kPlainList, CB_GETCURSEL), CB_ERR);
}

TEST_F(DialogTest, PickingAListItemNotifiesSelectionChangeOnlyWhenItChanges) {
    Add(kPlainList, L"one", 1);
    Add(kPlainList, L"two", 2);
    List(kPlainList, CB_SETCURSEL, 0);  // a program's own selection notifies nothing
    events.Take();

    ASSERT_TRUE(kvUiSelectListItem(Item(kPlainList), 1));
    EXPECT_EQ(List(kPlainList, CB_GETCURSEL), 1);
    ASSERT_TRUE(kvUiSelectListItem(Item(kPlainList), 1));
    EXPECT_FALSE(kvUiSelectListItem(Item(kPlainList), 2)) << "no such item";
    // Three picks leave one event: the first moves the selection from 0 to 1, the second succeeds
    // without a change, and the third is refused.
    EXPECT_EQ(events.Take(), (std::vector<Event>{{0, WM_COMMAND, kPlainList, CBN_SELCHANGE}}));
}

}  // namespace
