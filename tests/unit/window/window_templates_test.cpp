// The program's dialog templates hold every control of the pages, each with
// its kind, text and place, in the order the pages list them.
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/frontend.h"
#include "res/resource_ids.h"

namespace {

using enum kvEControlKind;

// IDC_STATIC is shared by several rows of one dialog, so only their position tells those rows
// apart. A null text stands for a control without text.
struct Row {
    int id;
    kvEControlKind kind;
    const wchar_t* text;
    short x, y, cx, cy;
};

// The rows must follow the template's own order, because the test compares row i with control i
// and does not search by id.
struct Expected {
    UINT dialog;
    const wchar_t* caption;
    std::vector<Row> rows;
};

// IDC_STATIC aside, ids are unique only within a dialog: 1020 is a drop-down list on Tune and a
// value text on Status. As usual for Win32 combo boxes, cy of a DropDownList row covers the opened
// list, so list 1048 reaches 48 + 93 = 141 and overlaps the rows below it.
const Expected kExpected[] = {
    {IDD_CONFIGURATION,
     L"Configuration",
     {
         {1053, CheckBox, L"Use the same port for input and output.", 4, 4, 124, 15},
         {1054, PushButton, L"Scan for Available Ports", 4, 21, 124, 14},
         {1056, GroupBox, L"Input Port", 4, 38, 124, 45},
         {1048, DropDownList, nullptr, 8, 48, 55, 93},
         {1050, PushButton, L"Test", 78, 47, 46, 14},
         {1044, DefaultPushButton, L"Open", 42, 64, 46, 14},
         {1057, GroupBox, L"Output Port", 4, 83, 124, 45},
         {1049, DropDownList, nullptr, 8, 95, 53, 93},
         {1051, PushButton, L"Test", 78, 94, 46, 14},
         {1045, DefaultPushButton, L"Open", 42, 110, 46, 14},
         {IDC_STATIC, Bitmap, nullptr, 32, 131, 67, 12},
     }},
    {IDD_TUNE,
     L"Tune",
     {
         {1039, RadioButton, L"Tune Automatically", 4, 4, 101, 10},
         {1040, RadioButton, L"Tune by Frequency:", 4, 16, 101, 10},
         {1020, DropDownList, nullptr, 81, 29, 48, 55},
         {1023, DropDownList, nullptr, 81, 43, 48, 85},
         {1041, RadioButton, L"Tune by Site:", 4, 57, 101, 10},
         {1033, DropDownList, nullptr, 57, 69, 72, 90},
         {1024, DropDownList, nullptr, 57, 82, 72, 90},
         {1031, DropDownList, nullptr, 57, 95, 72, 65},
         {1038, PushButton, L"Tune", 48, 111, 34, 11},
         {IDC_STATIC, Static, L"Frequency:", 19, 29, 38, 8},
         {IDC_STATIC, Static, L"MSK Rate (bps):", 19, 43, 54, 8},
         {IDC_STATIC, Static, L"Region:", 19, 69, 25, 8},
         {IDC_STATIC, Static, L"Country:", 19, 82, 28, 8},
         {IDC_STATIC, Static, L"Beacon:", 19, 95, 28, 8},
         {IDC_STATIC, Bitmap, nullptr, 32, 131, 67, 12},
     }},
    {IDD_STATUS,
     L"Status",
     {
         {IDC_STATIC, Static, L"Site:", 7, 16, 24, 8},
         {1021, Static, L"N/A", 37, 16, 88, 14},
         {IDC_STATIC, Static, L"Frequency:", 7, 35, 76, 8},
         {1018, Static, L"N/A", 87, 35, 38, 8},
         {IDC_STATIC, Static, L"Minimum Shift Keying:", 7, 46, 76, 8},
         {1019, Static, L"N/A", 87, 46, 38, 8},
         {IDC_STATIC, Static, L"Station ID:", 7, 58, 76, 8},
         {1020, Static, L"N/A", 87, 58, 38, 8},
         {IDC_STATIC, Static, L"Locked:", 7, 88, 76, 8},
         {1017, Static, L"N/A", 87, 88, 38, 8},
         {IDC_STATIC, Static, L"Signal Strength:", 7, 98, 76, 8},
         {1031, Static, L"N/A", 87, 98, 38, 8},
         {IDC_STATIC, Static, L"Signal to Noise Ratio:", 7, 108, 76, 8},
         {1023, Static, L"N/A", 87, 108, 38, 8},
         {IDC_STATIC, GroupBox, L"Site Details", 4, 4, 124, 69},
         {IDC_STATIC, GroupBox, L"Receiver Health", 4, 79, 124, 46},
         {IDC_STATIC, Bitmap, nullptr, 32, 131, 67, 12},
     }},
};

// Maps null to an empty string, since building a std::wstring from a null pointer is undefined.
// The comparisons below therefore treat null text and empty text as equal.
std::wstring Text(const wchar_t* text) { return text ? text : L""; }

// Walks the table and compares each template field by field. The ASSERT lines protect what follows
// from a null pointer or a bad index and end the whole test, so later dialogs then go unchecked;
// the EXPECT lines let it run on and report further differences.
TEST(DialogTemplates, EveryControlIsThereWithItsKindTextAndPlaceInOrder) {
    for (const Expected& expected : kExpected) {
        const kvSDialogTemplate* dialog = FindDialogTemplate(OstrelModule(), MAKEINTRESOURCEW(expected.dialog));
        ASSERT_NE(dialog, nullptr) << "dialog " << expected.dialog;
        EXPECT_EQ(Text(dialog->caption), expected.caption) << "dialog " << expected.dialog;
        EXPECT_EQ(dialog->cx, 132);
        EXPECT_EQ(dialog->cy, 147);
        EXPECT_EQ(Text(dialog->fontName), L"Arial");
        EXPECT_EQ(dialog->fontSize, 8);
        // The counts must match before the loop, which takes its bound from the table: with 11
        // expected rows and 10 controls, index 10 would read past the template's controls.
        ASSERT_EQ(dialog->controlCount, expected.rows.size()) << "dialog " << expected.dialog;
        for (std::size_t i = 0; i < expected.rows.size(); ++i) {
            const Row& want = expected.rows[i];
            const kvSDialogControl& have = dialog->controls[i];
            std::string where = "dialog " + std::to_string(expected.dialog) + ", row " + std::to_string(i);
            EXPECT_EQ(have.id, want.id) << where;
            EXPECT_EQ(have.kind, want.kind) << where;
            EXPECT_EQ(Text(have.text), Text(want.text)) << where;
            // Comparing the four numbers as one vector prints the whole rectangle on a failure.
            // The extra parentheses keep the commas inside the braces from splitting the macro's
            // arguments.
            EXPECT_EQ((std::vector<short>{have.x, have.y, have.cx, have.cy}),
                      (std::vector<short>{want.x, want.y, want.cx, want.cy}))
                << where;
            if (want.kind == Bitmap) {
                EXPECT_EQ(have.image, IDB_LOGO) << where;
            }
        }
    }
}

TEST(DialogTemplates, StylesSortTheTuneListsGroupTheRadiosAndAlignTheStatusLabels) {
    // Finds a control's style by text when one is given, otherwise by id. Labels need the text, as
    // they share IDC_STATIC. The first match in template order wins, and a missing dialog skips
    // the loop and ends in the same failure as a missing control.
    auto style = [](UINT dialogId, const wchar_t* text, int id) -> DWORD {
        const kvSDialogTemplate* dialog = FindDialogTemplate(OstrelModule(), MAKEINTRESOURCEW(dialogId));
        for (std::size_t i = 0; dialog && i < dialog->controlCount; ++i) {
            const kvSDialogControl& row = dialog->controls[i];
            if (text ? Text(row.text) == text : row.id == id) return row.style;
        }
        // ADD_FAILURE marks the test failed but lets it run on. The mark matters because a
        // returned 0 has no flag set and would satisfy the cases that expect false.
        ADD_FAILURE() << "no control " << id << " in " << dialogId;
        return 0;
    };
    const struct {
        const char* legend;
        UINT dialog;
        const wchar_t* text;  // names a control without an id
        int id;
        DWORD flag;
        // False means the flag must be absent. In Win32 a WS_GROUP control opens a group that runs
        // to the next one, so the flags on 1039 and 1038 bound the radio buttons, and one on 1041
        // or 1023 would split them.
        bool set;
    } cases[] = {
        {"the Tune lists are sorted", IDD_TUNE, nullptr, 1020, CBS_SORT, true},
        {"the Tune lists scroll", IDD_TUNE, nullptr, 1031, WS_VSCROLL, true},
        {"the port lists are not sorted", IDD_CONFIGURATION, nullptr, 1048, CBS_SORT, false},
        {"the first radio button starts the group", IDD_TUNE, nullptr, 1039, WS_GROUP, true},
        {"the other radio buttons stay in it", IDD_TUNE, nullptr, 1041, WS_GROUP, false},
        {"the lists between them stay in it", IDD_TUNE, nullptr, 1023, WS_GROUP, false},
        {"the Tune button ends it", IDD_TUNE, nullptr, 1038, WS_GROUP, true},
        {"the check box may wrap", IDD_CONFIGURATION, nullptr, 1053, BS_MULTILINE, true},
        {"a status label is right-aligned", IDD_STATUS, L"Locked:", 0, SS_RIGHT, true},
        {"the site label is left-aligned", IDD_STATUS, L"Site:", 0, SS_RIGHT, false},
        {"a status value is left-aligned", IDD_STATUS, nullptr, 1017, SS_RIGHT, false},
    };
    for (const auto& test : cases)
        EXPECT_EQ((style(test.dialog, test.text, test.id) & test.flag) != 0, test.set) << test.legend;
}

// Returning FALSE leaves each message to the dialog manager's default handling, so the test sees
// the dialog as it was built, with no page code acting on it.
BOOL CALLBACK NoProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST(DialogTemplates, EachBuildsIntoADialogWhoseControlsAreFoundByTheirIds) {
    for (UINT id : {IDD_CONFIGURATION, IDD_TUNE, IDD_STATUS}) {
        HWND dialog = CreateDialogParamW(OstrelModule(), MAKEINTRESOURCEW(id), nullptr, NoProc, 0);
        ASSERT_NE(dialog, nullptr) << "dialog " << id;
        const kvSDialogTemplate* source = FindDialogTemplate(OstrelModule(), MAKEINTRESOURCEW(id));
        for (std::size_t i = 0; i < source->controlCount; ++i) {
            // GetDlgItem returns a single match for an id, so controls that share IDC_STATIC
            // cannot be checked one by one.
            if (source->controls[i].id == IDC_STATIC) continue;
            EXPECT_NE(GetDlgItem(dialog, source->controls[i].id), nullptr) << "control " << source->controls[i].id;
        }
        DestroyWindow(dialog);
    }
    // On the Configuration page the logo is the only control without an id.
    HWND dialog = CreateDialogParamW(OstrelModule(), MAKEINTRESOURCEW(IDD_CONFIGURATION), nullptr, NoProc, 0);
    wchar_t strip[16];
    GetWindowTextW(GetDlgItem(dialog, IDC_STATIC), strip, 16);
    // The table gives the logo row no text, so this window text comes from building the dialog and
    // not from the template's text field.
    EXPECT_STREQ(strip, L"KORVEX");
    DestroyWindow(dialog);
}

}  // namespace
