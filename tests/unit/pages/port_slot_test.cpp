// Port slots and port discovery on their own: the port messages with their
// access-mode words, filling a drop-down list, and scanning real ptys.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/beacon_manager.h"
#include "pages/port_failure.h"
#include "pages/port_slot.h"
#include "pages/window_shell.h"
#include "res/resource_ids.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/kernel/child_process.h"

namespace {

std::mutex shownMutex;
// Texts in the order they were shown. Each case clears it first, so comparing it with a
// one-element list also proves that no second box came.
std::vector<std::wstring> shown;

// Takes the place of the real message box and answers OK at once, so the call under test returns
// without a user. A null text is kept as an empty one, since a wstring cannot be built from null.
int RecordBox(const wchar_t* text, const wchar_t*, UINT) {
    std::lock_guard lock(shownMutex);
    shown.push_back(text ? text : L"");
    return IDOK;
}

// Copies the texts in list order, so that a whole list can be compared in one expectation; a null
// head is the empty list.
std::vector<std::wstring> Names(const kvCStringList* list) {
    std::vector<std::wstring> names;
    for (; list; list = list->next) names.push_back(list->text);
    return names;
}

// Handles no message, so the dialog's controls hold only what the test itself puts there.
BOOL CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

TEST(PortMessages, EveryAccessModeHasItsWord) {
    TempPrefix prefix;
    BeaconManager().instance = OstrelModule();
    InstallWindowShell(BeaconManager());
    SetMessageBoxPresenter(RecordBox);
    kvCPortSlot slot(nullptr);  // loads the words

    // The last two rows are the fallback: neither 0 nor 0x1234 contains the GENERIC_READ or
    // GENERIC_WRITE bit, so the general word "access" is used.
    struct Case {
        const char* legend;
        DWORD access;
        const wchar_t* text;
    } cases[] = {
        {"read", GENERIC_READ, L"Able to open port for reading."},
        {"write", GENERIC_WRITE, L"Able to open port for writing."},
        {"both", GENERIC_READ | GENERIC_WRITE, L"Able to open port for reading and writing."},
        {"none", 0, L"Able to open port for access."},
        {"another value", 0x1234, L"Able to open port for access."},
    };
    for (const Case& c : cases) {
        shown.clear();
        ShowPortMessage(IDS_PORT_TEST_OK, c.access);
        EXPECT_EQ(shown, std::vector<std::wstring>{c.text}) << c.legend;
    }
    // A string that cannot be loaded shows nothing.
    shown.clear();
    ShowPortMessage(9999, GENERIC_READ);
    EXPECT_TRUE(shown.empty());
    // Takes the recorder out again, so that it does not stay in place for tests that run later in
    // this process.
    SetMessageBoxPresenter(nullptr);
}

TEST(PortSlot, WithoutAPortNothingOpens) {
    TempPrefix prefix;
    // A slot may be built on no port at all; opening then reports failure, closing does nothing,
    // and the name is null rather than empty.
    kvCPortSlot slot(nullptr);
    EXPECT_FALSE(slot.OpenPort(L"COM1:", kBeaconLine, GENERIC_READ));
    slot.ClosePort();
    EXPECT_FALSE(slot.IsPortOpen());
    EXPECT_EQ(slot.GetDeviceName(), nullptr);
}

TEST(FillComboFromList, SelectsTheNameIgnoringCaseOrTheFirstItem) {
    TempPrefix prefix;
    HWND dialog = CreateDialogParamW(OstrelModule(), MAKEINTRESOURCEW(IDD_CONFIGURATION), nullptr, QuietDialog, 0);
    ASSERT_TRUE(dialog);
    HWND list = GetDlgItem(dialog, IDC_INPUT_LIST);
    kvCStringList* names = nullptr;
    // Append gets the address of the head because the first item has to set it.
    for (const wchar_t* name : {L"COM2:", L"COM4:", L"COM8:"}) kvCStringList::Append(&names, name);

    // The expected selection is an index from 0: "com8:" finds the third item, 2. A name that is
    // missing or null falls back to 0, but an empty list has no first item, hence CB_ERR.
    struct Case {
        const char* legend;
        const kvCStringList* names;
        const wchar_t* select;
        LRESULT selection;
    } cases[] = {
        {"the name", names, L"COM4:", 1},
        {"letter case ignored", names, L"com8:", 2},
        {"a name not in the list", names, L"COM1:", 0},
        {"no name", names, nullptr, 0},
        {"an empty list", nullptr, L"COM4:", CB_ERR},
    };
    for (const Case& c : cases) {
        // The same combo box is filled for every case, so a steady count of 3, and 0 at the end,
        // shows that old items are removed before new ones are added.
        FillComboFromList(list, c.names, c.select);
        EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), c.names ? 3 : 0) << c.legend;
        EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), c.selection) << c.legend;
    }
    // Freed only after the loop, as the cases point into this list.
    kvCStringList::RemoveAll(&names);
    DestroyWindow(dialog);
}

TEST(ScanPorts, FillsOnlyTheListsGiven) {
    TempPrefix prefix;
    PtyPair second, fifth;
    ASSERT_TRUE(second.LinkAsPort(2));
    ASSERT_TRUE(fifth.LinkAsPort(5));
    kvCStringList* readable = nullptr;
    kvCStringList* writable = nullptr;
    // An entry left from before must be gone after the scan, which replaces the contents of a list
    // instead of adding to them.
    kvCStringList::Append(&writable, L"stale");

    ScanPorts(nullptr, FALSE, 0, nullptr, &writable);
    EXPECT_EQ(Names(writable), (std::vector<std::wstring>{L"COM2:", L"COM5:"}));
    ScanPorts(nullptr, FALSE, 0, &readable, nullptr);
    EXPECT_EQ(Names(readable), (std::vector<std::wstring>{L"COM2:", L"COM5:"}));
    // The current port counts by its exact name: "com5:" is not "COM5:".
    kvCSerialPort held(L"COM5:", 4800, 0, 8, 0, GENERIC_READ);
    // Holding COM5: open keeps the scan from opening it, so it can be listed only if it is
    // recognised as the current port.
    ASSERT_TRUE(held.Open(L"COM5:", 4800, 0, 8, 0, GENERIC_READ));
    ScanPorts(L"com5:", TRUE, GENERIC_READ, &readable, &writable);
    EXPECT_EQ(Names(readable), (std::vector<std::wstring>{L"COM2:"}));
    // With the exact name COM5: is listed by the access it is open with: GENERIC_READ puts it
    // among the readable ports but not among the writable ones.
    ScanPorts(L"COM5:", TRUE, GENERIC_READ, &readable, &writable);
    EXPECT_EQ(Names(readable), (std::vector<std::wstring>{L"COM2:", L"COM5:"}));
    EXPECT_EQ(Names(writable), (std::vector<std::wstring>{L"COM2:"}));
    kvCStringList::RemoveAll(&readable);
    kvCStringList::RemoveAll(&writable);
}

// Searches on from one character after each match, so overlapping matches count too.
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// One line per port a scan probes, whatever the port is, and never "COM3::".
TEST(ScanPorts, LogsOneLinePerPort) {
    TempPrefix prefix;
    // The nine names cover the outcomes of a probe: COM1: is free, COM2: held, COM3: a link to
    // nothing, COM4: a plain file, and COM5: to COM9: have no link. Only COM1: may be listed, yet
    // each must be logged once.
    PtyPair open, held;
    ASSERT_TRUE(open.LinkAsPort(1));
    ASSERT_TRUE(held.LinkAsPort(2));
    ASSERT_TRUE(LinkPort(3, prefix.Path() + "/nowhere"));
    WriteFileText(prefix.Path() + "/plain", "text");
    ASSERT_TRUE(LinkPort(4, prefix.Path() + "/plain"));
    kvCSerialPort holder(L"COM2:", 4800, 0, 8, 0, GENERIC_READ | GENERIC_WRITE);
    ASSERT_TRUE(holder.Open(L"COM2:", 4800, 0, 8, 0, GENERIC_READ | GENERIC_WRITE));
    kvCStringList* readable = nullptr;
    kvCStringList* writable = nullptr;
    ScanPorts(nullptr, FALSE, 0, &readable, &writable);
    EXPECT_EQ(Names(readable), (std::vector<std::wstring>{L"COM1:"}));
    const std::string log = prefix.DebugLog();
    for (int number = 1; number <= 9; ++number) {
        const std::string name = "COM" + std::to_string(number) + ":";
        EXPECT_EQ(CountOf(log, name), 1u) << name << "\n" << log;
    }
    EXPECT_EQ(log.find("::"), std::string::npos) << log;
    kvCStringList::RemoveAll(&readable);
    kvCStringList::RemoveAll(&writable);
}

// A port that another program holds the way this one does (flock and
// TIOCEXCL) names that program's process; one held without a lock does not.
TEST(PortFailureReason, NamesTheProcessThatHoldsThePort) {
    TempPrefix prefix;
    PtyPair pty;
    ASSERT_TRUE(pty.LinkAsPort(3));
    const std::string slave = pty.SlavePath();
    // The lock is taken in a child because the message must name a process other than this one.
    // LOCK_NB makes a failed lock report 'x' at once instead of blocking the test.
    kvCForkedChild holder([&](int report) {
        const int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        Report(report, held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0 ? 'h' : 'x');
    });
    // Waits until the child has the lock; without this the port could be tried too early and open.
    ASSERT_EQ(holder.ReadReport(), 'h');
    kvCPortSlot slot(nullptr);
    EXPECT_FALSE(slot.TestPort(L"COM3:", kBeaconLine, GENERIC_READ | GENERIC_WRITE));
    // Read straight after the failed try, before another call can replace the thread's last error.
    const DWORD error = GetLastError();
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(PortFailureReason(L"COM3:", error),
              L"In use by another program (process " + std::to_wstring(holder.Pid()) + L").");
    holder.Kill();
    // The same error now gives no process number: the holder is looked up when the reason is asked
    // for, and the child's lock ended with it.
    EXPECT_EQ(PortFailureReason(L"COM3:", ERROR_SHARING_VIOLATION), L"In use by another program.");
}
