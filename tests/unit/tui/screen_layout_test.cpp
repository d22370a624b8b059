#include <gtest/gtest.h>

#include "res/dialogs.h"
#include "res/resource_ids.h"
#include "tui/screen_layout.h"

namespace {

// A sheet view of the program's three templates as they are before any page
// code runs, so the drawing of every control can be checked.
kvSPageView PageOf(const kvSDialogTemplate& dialog) {
    kvSPageView page;
    page.title = dialog.caption;
    page.created = true;
    page.cx = dialog.cx;
    page.cy = dialog.cy;
    std::uintptr_t handle = 0x1000;
    for (std::size_t i = 0; i < dialog.controlCount; ++i) {
        const kvSDialogControl& source = dialog.controls[i];
        kvSControlView control;
        control.window = reinterpret_cast<HWND>(handle++);
        control.id = source.id;
        control.kind = source.kind;
        control.text = source.text ? source.text : (source.kind == kvEControlKind::Bitmap ? L"KORVEX" : L"");
        control.style = source.style;
        control.x = source.x;
        control.y = source.y;
        control.cx = source.cx;
        control.cy = source.cy;
        page.controls.push_back(control);
    }
    return page;
}

kvSUiView SheetView(int activePage) {
    kvSUiView view;
    view.hasSheet = true;
    view.sheet.caption = L"Korvex Beacon Configuration";
    view.sheet.activePage = activePage;
    for (const kvSDialogTemplate* dialog : {&kConfigurationDialog, &kTuneDialog, &kStatusDialog})
        view.sheet.pages.push_back(PageOf(*dialog));
    view.sheet.pages[0].title = L"Configure";
    return view;
}

std::wstring AllText(const kvSScreen& screen) {
    std::wstring text;
    for (int row = 0; row < screen.grid.Height(); ++row) text += screen.grid.RowText(row) + L"\n";
    return text;
}

kvSControlView& ControlWithId(kvSUiView& view, int id) {
    for (kvSControlView& control : view.sheet.pages[static_cast<std::size_t>(view.sheet.activePage)].controls)
        if (control.id == id) return control;
    throw std::runtime_error("no such control");
}

}  // namespace

TEST(ScreenLayout, EveryTextOfEveryPageIsShownWhole) {
    for (int page = 0; page < 3; ++page) {
        kvSUiView view = SheetView(page);
        kvSScreen screen = RenderScreen(view, 80, 24, {});
        std::wstring text = AllText(screen);
        for (const kvSControlView& control : view.sheet.pages[static_cast<std::size_t>(page)].controls) {
            // A text may wrap onto the next row of a tall box, so look word by word.
            std::size_t at = 0;
            while (at < control.text.size()) {
                std::size_t end = control.text.find(L' ', at);
                if (end == std::wstring::npos) end = control.text.size();
                std::wstring word = control.text.substr(at, end - at);
                EXPECT_NE(text.find(word), std::wstring::npos) << "page " << page << " lost word of " << control.id;
                at = end + 1;
            }
        }
        for (const wchar_t* fixed : {L"Configure", L"Tune", L"Status", L"[ OK ]", L"[ Cancel ]", L"F10"})
            EXPECT_NE(text.find(fixed), std::wstring::npos) << "page " << page;
    }
}

TEST(ScreenLayout, ControlsShowTheirStateInCharacters) {
    kvSUiView view = SheetView(1);
    ControlWithId(view, 1039).check = BST_CHECKED;
    kvSControlView& frequency = ControlWithId(view, 1020);
    frequency.text = L"313.0";
    frequency.enabled = false;
    frequency.focused = false;
    ControlWithId(view, 1038).focused = true;
    kvSScreen screen = RenderScreen(view, 80, 24, {});
    std::wstring text = AllText(screen);
    EXPECT_NE(text.find(L"(*) Tune Automatically"), std::wstring::npos);
    EXPECT_NE(text.find(L"( ) Tune by Frequency:"), std::wstring::npos);
    EXPECT_NE(text.find(L"[313.0        v]"), std::wstring::npos);  // 48 units: 16 columns
    EXPECT_NE(text.find(L"[             v]"), std::wstring::npos);  // blank item: an empty frame
    // The focused Tune button is reversed, the disabled list dimmed.
    const kvSHitRegion* tune = nullptr;
    for (const kvSHitRegion& hit : screen.hits)
        if (hit.control == ControlWithId(view, 1038).window) tune = &hit;
    ASSERT_NE(tune, nullptr);
    EXPECT_TRUE(screen.grid.At(tune->row, tune->column).attributes & kCellReverse);
    EXPECT_EQ(screen.grid.RowText(tune->row).substr(static_cast<std::size_t>(tune->column), 8), L"[ Tune ]");
    // The list at 81,29 sits on page row 4 (29 / 8 rounded), column 27.
    EXPECT_TRUE(screen.grid.At(2 + 4, 2 + 27).attributes & kCellDim);
}

TEST(ScreenLayout, PageIsDrawnAtThreeUnitsAColumnAndEightARow) {
    kvSUiView view = SheetView(0);
    kvSScreen screen = RenderScreen(view, 80, 24, {});
    // Scan button at 4,21 (124 x 14): row 2 + 3, its label centred in 41 columns.
    EXPECT_NE(screen.grid.RowText(2 + 3).find(L"[ Scan for Available Ports ]"), std::wstring::npos);
    // The check box is too long for one row of its box, and its box has two.
    EXPECT_EQ(screen.grid.RowText(2 + 1).substr(3, 4), L"[ ] ");
    EXPECT_NE(screen.grid.RowText(2 + 2).find(L"output."), std::wstring::npos);
}

TEST(ScreenLayout, MessageBoxIsCentredAndWrapsItsText) {
    kvSUiView view = SheetView(0);
    view.messageBoxes.push_back({L"Beacon tuning failed. Check beacon port settings. " + std::wstring(60, L'x'),
                                 L"Korvex Beacon Configuration", MB_OK});
    kvSScreen screen = RenderScreen(view, 80, 24, {});
    std::wstring text = AllText(screen);
    EXPECT_NE(text.find(L"Beacon tuning failed."), std::wstring::npos);
    EXPECT_NE(text.find(std::wstring(56, L'x')), std::wstring::npos);
    const kvSHitRegion* first = &screen.hits.front();
    EXPECT_EQ(first->kind, kvEHitKind::MessageBoxOk);
}

TEST(ScreenLayout, TooSmallTerminalSaysSo) {
    kvSScreen screen = RenderScreen(SheetView(0), 40, 10, {});
    EXPECT_TRUE(screen.tooSmall);
    EXPECT_NE(AllText(screen).find(L"too small"), std::wstring::npos);
}

TEST(ScreenLayout, WrapNeverCutsText) {
    struct Case { const wchar_t* legend; const wchar_t* text; int width; int lines; std::vector<std::wstring> expected; };
    const Case cases[] = {
        {L"fits", L"Site:", 8, 1, {L"Site:"}},
        {L"one row box runs on", L"Selected by frequncy", 5, 1, {L"Selected by frequncy"}},
        {L"two rows at a blank", L"Use the same port for", 12, 2, {L"Use the same", L"port for"}},
        {L"rest stays on the last row", L"a b c d e f", 3, 2, {L"a b", L"c d e f"}},
        {L"long word breaks hard", L"abcdefgh", 3, 3, {L"abc", L"def", L"gh"}},
        {L"a line end starts a row", L"Able to open.\nNo answer.", 40, 3, {L"Able to open.", L"No answer."}},
        {L"each line wraps on its own", L"a b c\nd e", 3, 4, {L"a b", L"c", L"d e"}},
        {L"a line end at the end adds no row", L"done.\n", 10, 3, {L"done."}},
        {L"rows run out: the rest on one row", L"a\nb\nc", 5, 2, {L"a", L"b c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.width, c.lines), c.expected) << c.legend;
}

// Boxes placed edge to edge in dialog units each get their own rows: the
// upper one's bottom edge, then the lower one's top edge, and the page one
// row taller for it.
TEST(ScreenLayout, TouchingBoxesKeepEveryEdge) {
    kvSUiView view = SheetView(0);
    kvSScreen screen = RenderScreen(view, 80, 24, {});
    // Input box: 4,38 to 83 -> rows 7..12; output box from 83 -> rows 13..18.
    EXPECT_EQ(screen.grid.At(7, 3).character, L'┌');
    EXPECT_EQ(screen.grid.At(12, 3).character, L'└');
    EXPECT_EQ(screen.grid.At(13, 3).character, L'┌');
    EXPECT_EQ(screen.grid.At(18, 3).character, L'└');
    EXPECT_NE(screen.grid.RowText(19).find(L"KORVEX"), std::wstring::npos);
    EXPECT_NE(screen.grid.RowText(22).find(L"[ OK ]  [ Cancel ]"), std::wstring::npos);
    // The other pages keep the OK row where the tallest page puts it.
    for (int page : {1, 2})
        EXPECT_NE(RenderScreen(SheetView(page), 80, 24, {}).grid.RowText(22).find(L"[ OK ]"), std::wstring::npos)
            << page;
}

// A pop-up list stays on the page, clear of OK/Cancel and the key help,
// opens upwards where there is more room, and scrolls to its highlighted item.
TEST(ScreenLayout, PopupListsStayAboveTheButtonsWithTheHighlightShown) {
    kvSUiView view = SheetView(1);
    kvSControlView& countries = ControlWithId(view, IDC_COUNTRY_LIST);
    for (int i = 0; i < 40; ++i) countries.items.push_back({L"Country " + std::to_wstring(i), i});
    const kvSScreen closed = RenderScreen(view, 80, 24, {});
    for (int highlighted : {0, 20, 39}) {
        const kvSScreen screen = RenderScreen(view, 80, 24, {countries.window, highlighted});
        EXPECT_EQ(screen.grid.RowText(22), closed.grid.RowText(22)) << highlighted;
        EXPECT_EQ(screen.grid.RowText(23), closed.grid.RowText(23)) << highlighted;
        int shownRow = -1;
        int lowest = -1;
        for (const kvSHitRegion& hit : screen.hits) {
            if (hit.kind != kvEHitKind::PopupItem) continue;
            lowest = std::max(lowest, hit.row);
            if (hit.index == highlighted) shownRow = hit.row;
        }
        ASSERT_GE(shownRow, 0) << highlighted;
        EXPECT_TRUE(screen.grid.At(shownRow, 22).attributes & kCellReverse) << highlighted;
        // The country list sits on row 12; there is more room above it.
        EXPECT_LT(lowest, 12) << highlighted;
    }
}

TEST(ScreenLayout, FramesFallBackToAscii) {
    const struct {
        wchar_t shown;
        wchar_t fallback;
    } cases[] = {{L'─', L'-'}, {L'│', L'|'}, {L'┌', L'+'}, {L'┘', L'+'}, {L'x', L'x'}, {L'ř', L'?'}};
    for (const auto& c : cases) EXPECT_EQ(AsciiFallback(c.shown), c.fallback) << static_cast<int>(c.shown);
}
