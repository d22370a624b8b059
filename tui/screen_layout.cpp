/*
 * Turns a snapshot of the window model into a grid of cells and a list of clickable regions.
 * RenderScreen places the sheet's block, then draws the tabs, the active page, an open pop-up, the
 * buttons and the help line, and last the message boxes. One kvCPageRows converts dialog units to
 * screen rows for the page, its pop-up and the buttons below, so their positions agree. Later
 * drawing covers earlier cells; pop-ups and message boxes therefore put their regions at the front
 * of the list, where HitAt looks first.
 */
#include "tui/screen_layout.h"

#include <algorithm>
#include <cmath>

#include "tui/plot_drawing.h"
#include "tui/text_fit.h"

namespace {

// Within the sheet's block: the page below the caption and the tab strip.
constexpr int kPageTop = 2;
constexpr int kPageLeft = 2;
constexpr wchar_t kKeyHelp[] = L"Tab move  Space/Enter press  F1-F4 pages  F10 OK  Esc Cancel";

// Positions and control sizes round to the nearest cell: 4 units give 1 column and 5 give 2.
int Columns(int dialogUnits) { return static_cast<int>(std::lround(dialogUnits / 3.0)); }
int Rows(int dialogUnits) { return static_cast<int>(std::lround(dialogUnits / 8.0)); }
// Page sizes round up instead, so a partly used cell counts: 10 units need 4 columns here, where
// Columns gives 3.
int ColumnsToFit(int dialogUnits) { return (dialogUnits + 2) / 3; }
int RowsToFit(int dialogUnits) { return (dialogUnits + 7) / 8; }

// Where the sheet's 80 x 24 block starts: the screen's top left at 80 x 24,
// the middle of a larger screen.
struct kvSSheetOrigin {
    int top = 0;
    int left = 0;
};

// A 100 x 30 screen puts the block at row 3, column 10.
kvSSheetOrigin CentredOrigin(int width, int height) {
    return {std::max(0, (height - kMinimumScreenHeight) / 2), std::max(0, (width - kMinimumScreenWidth) / 2)};
}

// The rows of a page: one per 8 dialog units, and one more in front of every
// group box whose top edge would land on the row of the bottom edge of a box
// above it (templates place boxes edge to edge), so each edge has its row.
// Rows and columns are the screen's, from the sheet's origin.
class kvCPageRows {
public:
    // Compares each group box with the boxes that start above it, in rows before any shift. A box
    // at y 0 with cy 42 ends on row 41 / 8 = 5, and a box at y 42 also starts on row 5, so 42 is
    // recorded as a place for an extra row. The break keeps it to one entry per lower box, however
    // many boxes above collide with it.
    kvCPageRows(const kvSPageView& page, kvSSheetOrigin origin)
        : origin(origin), pageRows(std::max(RowsToFit(page.cy), 1)) {
        for (const kvSControlView& lower : page.controls) {
            if (lower.kind != kvEControlKind::GroupBox) continue;
            for (const kvSControlView& upper : page.controls) {
                if (upper.kind != kvEControlKind::GroupBox || upper.y >= lower.y) continue;
                if (LastUnitRow(upper) >= Rows(lower.y)) {
                    extraRowsAt.push_back(lower.y);
                    break;
                }
            }
        }
    }
    // The row of a control's top.
    int Top(int y) const { return PageTop() + Rows(y) + ExtraRowsUpTo(y); }
    // The row of a box's bottom edge: the row of its last unit.
    int BoxBottom(const kvSControlView& box) const {
        // Counting up to the box's own last unit makes a frame taller when an extra row opens
        // inside it, but not when the row opens just after it.
        return PageTop() + LastUnitRow(box) + ExtraRowsUpTo(box.y + box.cy - 1);
    }
    int PageTop() const { return origin.top + kPageTop; }
    // The column of a control's left edge.
    int Column(int x) const { return origin.left + kPageLeft + Columns(x); }
    int Height() const { return pageRows + static_cast<int>(extraRowsAt.size()); }

private:
    // Divides downwards, unlike Rows: a box at y 0 with cy 16 has its last unit, 15, on row 1.
    static int LastUnitRow(const kvSControlView& box) { return (box.y + box.cy - 1) / 8; }
    // The comparison includes y itself, so the box that caused the extra row moves down along with
    // what lies below it.
    int ExtraRowsUpTo(int y) const {
        return static_cast<int>(std::count_if(extraRowsAt.begin(), extraRowsAt.end(), [y](int at) { return at <= y; }));
    }

    kvSSheetOrigin origin;
    int pageRows;
    std::vector<int> extraRowsAt;  // dialog units
};

unsigned ControlAttributes(const kvSControlView& control) {
    unsigned attributes = control.enabled ? kCellNormal : kCellDim;
    if (control.focused) attributes |= kCellReverse;
    return attributes;
}

// Draws lines from (row, column); returns the widest line drawn.
int PutLines(kvCScreenGrid& grid, int row, int column, const std::vector<std::wstring>& lines, unsigned attributes) {
    // The width is counted before clipping; DrawControl uses it for the clickable span and so
    // covers text that runs past the control.
    int widest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        grid.Put(row + static_cast<int>(i), column, lines[i], attributes);
        widest = std::max(widest, static_cast<int>(lines[i].size()));
    }
    return widest;
}

// The active tab in brackets; reversed, as any focus is, when the tab strip
// has the focus.
void DrawTabs(kvSScreen& screen, const kvSSheetView& sheet, kvSSheetOrigin origin) {
    const int row = origin.top + 1;
    int column = origin.left + kPageLeft;
    const unsigned activeAttributes = kCellBold | (sheet.focus == kvESheetFocus::Tabs ? kCellReverse : kCellNormal);
    for (std::size_t i = 0; i < sheet.pages.size(); ++i) {
        bool active = static_cast<int>(i) == sheet.activePage;
        // The blanks around an inactive title take the place of the brackets, so the tabs keep
        // their columns when the active one changes.
        std::wstring label = active ? L"[" + sheet.pages[i].title + L"]" : L" " + sheet.pages[i].title + L" ";
        int end = screen.grid.Put(row, column, label, active ? activeAttributes : kCellNormal);
        screen.hits.push_back({row, column, end - column, kvEHitKind::Tab, static_cast<int>(i), nullptr});
        column = end + 1;
    }
}

// Kinds that break out of the switch share the region loop at the end, through spanWidth and
// spanRows. Push buttons add their own region and return; the other kinds return without one and
// cannot be clicked.
void DrawControl(kvSScreen& screen, const kvSControlView& control, const kvCPageRows& pageRows, bool unicode) {
    kvCScreenGrid& grid = screen.grid;
    const int row = pageRows.Top(control.y);
    const int column = pageRows.Column(control.x);
    const int width = std::max(1, Columns(control.cx));
    const int rows = std::max(1, Rows(control.cy));
    const unsigned attributes = ControlAttributes(control);
    int spanWidth = 0;
    int spanRows = 1;
    switch (control.kind) {
        case kvEControlKind::Static: {
            std::vector<std::wstring> lines = WrapText(control.text, width, rows);
            // Only a single line with room to spare is right-aligned: 5 characters in 10 columns
            // start 5 columns in. A longer one starts at the left edge, as WrapText expects an
            // overlong last line to run on to the right.
            if (lines.size() == 1 && (control.style & SS_RIGHT) && static_cast<int>(lines[0].size()) < width) {
                grid.Put(row, column + width - static_cast<int>(lines[0].size()), lines[0], attributes);
            } else {
                PutLines(grid, row, column, lines, attributes);
            }
            return;
        }
        case kvEControlKind::GroupBox:
            // The bottom edge sits on the row of the box's last unit, so a
            // control just below the box keeps its own row.
            grid.Frame(row, column, pageRows.BoxBottom(control), column + width - 1, control.text,
                       control.enabled ? kCellNormal : kCellDim);
            return;
        case kvEControlKind::Bitmap: {
            int length = static_cast<int>(control.text.size());
            grid.Put(row, column + std::max(0, (width - length) / 2), control.text, kCellBold);
            return;
        }
        case kvEControlKind::PushButton:
        case kvEControlKind::DefaultPushButton: {
            std::wstring label = L"[ " + control.text + L" ]";
            int length = static_cast<int>(label.size());
            // Centres the label: 6 characters in 16 columns start 5 columns in. A label wider than
            // the button starts at its left edge, and the region follows the label, not the
            // template width.
            int start = column + std::max(0, (width - length) / 2);
            unsigned buttonAttributes = attributes;
            if (control.kind == kvEControlKind::DefaultPushButton) buttonAttributes |= kCellBold;
            grid.Put(row, start, label, buttonAttributes);
            screen.hits.push_back({row, start, length, kvEHitKind::Control, 0, control.window});
            return;
        }
        case kvEControlKind::CheckBox:
        case kvEControlKind::RadioButton: {
            bool checked = control.check == BST_CHECKED;
            std::wstring mark = control.kind == kvEControlKind::CheckBox ? (checked ? L"[x] " : L"[ ] ")
                                                                         : (checked ? L"(*) " : L"( ) ");
            // The mark takes 4 columns, so the text wraps in what remains and its further lines
            // align under the first, not under the mark.
            std::vector<std::wstring> lines = WrapText(control.text, std::max(1, width - 4), rows);
            grid.Put(row, column, mark, attributes);
            spanWidth = 4 + PutLines(grid, row, column + 4, lines, attributes);
            // WrapText returns at least one line, so a box without text still gets a region for
            // its mark.
            spanRows = static_cast<int>(lines.size());
            break;
        }
        case kvEControlKind::DropDownList: {
            // The box keeps its width: a longer text ends in an ellipsis.
            int inner = std::max(1, width - 3);
            std::wstring shown = CutWithEllipsis(control.text, inner, unicode);
            // Padding keeps the arrow in the same column whatever is selected. With the two
            // brackets and the arrow, a width of 20 leaves 17 columns for text.
            if (static_cast<int>(shown.size()) < inner) shown.resize(static_cast<std::size_t>(inner), L' ');
            std::wstring frame = L"[" + shown + L"v]";
            grid.Put(row, column, frame, attributes);
            spanWidth = static_cast<int>(frame.size());
            break;
        }
        case kvEControlKind::Plot:
            if (control.plot)
                DrawPlot(grid, {row, column, width, rows}, *control.plot, unicode, LocalUtcOffsetSeconds());
            return;
        case kvEControlKind::None:
            return;
    }
    // A region covers a single row, so wrapped text needs one region per line, all naming the same
    // control.
    for (int i = 0; i < spanRows; ++i)
        screen.hits.push_back({row + i, column, spanWidth, kvEHitKind::Control, 0, control.window});
}

void DrawPage(kvSScreen& screen, const kvSPageView& page, const kvCPageRows& pageRows, bool unicode) {
    // Frames first, so the controls inside them are drawn over their lines.
    for (const kvSControlView& control : page.controls)
        if (control.kind == kvEControlKind::GroupBox) DrawControl(screen, control, pageRows, unicode);
    for (const kvSControlView& control : page.controls)
        if (control.kind != kvEControlKind::GroupBox) DrawControl(screen, control, pageRows, unicode);
}

void DrawSheetButtons(kvSScreen& screen, int row, int pageRight, kvESheetFocus focus) {
    static constexpr wchar_t ok[] = L"[ OK ]";
    static constexpr wchar_t cancel[] = L"[ Cancel ]";
    // Works leftwards from the page's right edge; the - 1 drops the literal's terminating null.
    // With pageRight 60, Cancel takes columns 50 to 59 and OK 42 to 47, with two blanks between
    // them.
    int cancelColumn = pageRight - static_cast<int>(std::size(cancel) - 1);
    int okColumn = cancelColumn - 2 - static_cast<int>(std::size(ok) - 1);
    screen.grid.Put(row, okColumn, ok, focus == kvESheetFocus::Ok ? kCellReverse : kCellNormal);
    screen.grid.Put(row, cancelColumn, cancel, focus == kvESheetFocus::Cancel ? kCellReverse : kCellNormal);
    screen.hits.push_back({row, okColumn, static_cast<int>(std::size(ok) - 1), kvEHitKind::Ok, 0, nullptr});
    screen.hits.push_back({row, cancelColumn, static_cast<int>(std::size(cancel) - 1), kvEHitKind::Cancel, 0, nullptr});
}

// The result points into the page and lives no longer than it. Null means the window is not on
// this page; RenderScreen then draws no pop-up.
const kvSControlView* FindControl(const kvSPageView& page, HWND window) {
    for (const kvSControlView& control : page.controls)
        if (control.window == window) return &control;
    return nullptr;
}

// The pop-up stays on the page's rows, clear of the OK/Cancel row and the
// key help: below the list when its items fit there or there is more room
// below, above it otherwise, scrolled so the highlighted item shows. It is
// as wide as its longest item, moved left where the screen ends, and cuts
// an item only when the screen itself is narrower.
void DrawPopup(kvSScreen& screen, const kvSControlView& list, const kvSPopupState& popup, const kvCPageRows& pageRows,
               int buttonsRow, bool unicode) {
    kvCScreenGrid& grid = screen.grid;
    const int count = static_cast<int>(list.items.size());
    if (count == 0) return;
    const int listRow = pageRows.Top(list.y);
    int width = std::max(4, Columns(list.cx) - 2);
    for (const kvSListItemView& item : list.items) width = std::max(width, static_cast<int>(item.text.size()));
    // From here width is the inside of the frame, so two columns are kept back for its sides.
    width = std::max(1, std::min(width, grid.Width() - 2));
    // An inside width of 30 on an 80-column screen allows column 48 at most, which puts the right
    // side on column 79.
    const int column = std::max(0, std::min(pageRows.Column(list.x), grid.Width() - width - 2));
    // With the list on row 10 and the buttons on row 21 this gives 8: the frame takes rows 11 and
    // 20, the items 12 to 19.
    const int below = buttonsRow - listRow - 3;  // rows between the list and the buttons, less the frame
    const int above = listRow - pageRows.PageTop() - 2;
    const bool downwards = below >= count || below >= above;
    // Shows at least one item even when neither side has room. The result never exceeds count,
    // which keeps the bounds of the clamp for first in order.
    const int visible = std::max(1, std::min(count, downwards ? below : above));
    const int highlighted = std::clamp(popup.highlighted, 0, count - 1);
    // Keeps the highlighted item near the middle, but stops at the ends so the window stays full:
    // with 20 items and 8 visible, item 10 gives first 6, item 1 gives 0 and item 19 gives 12.
    const int first = std::clamp(highlighted - visible / 2, 0, count - visible);
    const int top = downwards ? listRow + 1 : listRow - visible - 2;
    // Frame draws only the edges, so the page beneath has to be blanked first.
    for (int row = top; row <= top + visible + 1; ++row) grid.Fill(row, column, width + 2, L' ');
    grid.Frame(top, column, top + visible + 1, column + width + 1, L"", kCellNormal);
    for (int i = 0; i < visible; ++i) {
        int index = first + i;
        std::wstring text = CutWithEllipsis(list.items[static_cast<std::size_t>(index)].text, width, unicode);
        // Padded to the full width so the reversed bar spans the whole row.
        text.resize(static_cast<std::size_t>(width), L' ');
        grid.Put(top + 1 + i, column + 1, text, index == highlighted ? kCellReverse : kCellNormal);
        // The controls beneath are already in the list, and HitAt returns the first match, so the
        // items must go in front to win the click.
        screen.hits.insert(screen.hits.begin(),
                           {top + 1 + i, column + 1, width, kvEHitKind::PopupItem, index, list.window});
    }
    // More items past an edge: a mark in the frame says so.
    if (first > 0) grid.Put(top, column + width, L"^", kCellNormal);
    if (first + visible < count) grid.Put(top + visible + 1, column + width, L"v", kCellNormal);
}

void DrawMessageBox(kvSScreen& screen, const kvSMessageBoxView& box) {
    kvCScreenGrid& grid = screen.grid;
    const int maxInner = grid.Width() - 6;
    // The inside fits the longer of text and caption, between 20 and 56 columns: a text of 100
    // characters wraps at 56. The inner max keeps the upper bound from falling below 20, as clamp
    // requires.
    int inner = std::clamp(std::max(static_cast<int>(box.text.size()), static_cast<int>(box.caption.size()) + 4), 20,
                           std::max(20, std::min(maxInner, 56)));
    std::vector<std::wstring> lines = WrapText(box.text, inner, grid.Height());
    // WrapText may leave its last line longer than asked, and the box widens to hold it.
    for (const std::wstring& line : lines) inner = std::max(inner, static_cast<int>(line.size()));
    // This is the distance from the top edge to the bottom edge, so the box covers height + 1
    // rows. Two lines of text give 6: text at top + 2 and top + 3, the button at top + 5, the
    // bottom edge at top + 6.
    const int height = static_cast<int>(lines.size()) + 4;
    const int top = std::max(0, (grid.Height() - height) / 2);
    const int left = std::max(0, (grid.Width() - inner - 4) / 2);
    const int right = left + inner + 3;
    for (int row = top; row <= top + height; ++row) grid.Fill(row, left, right - left + 1, L' ');
    grid.Frame(top, left, top + height, right, box.caption, kCellBold);
    PutLines(grid, top + 2, left + 2, lines, kCellNormal);
    static constexpr wchar_t ok[] = L"[ OK ]";
    const int okWidth = static_cast<int>(std::size(ok) - 1);
    const int okColumn = left + (right - left + 1 - okWidth) / 2;
    grid.Put(top + height - 1, okColumn, ok, kCellReverse);
    // Goes in front of the page's regions and those of boxes drawn earlier, so the button of the
    // box on top is found first.
    screen.hits.insert(screen.hits.begin(), {top + height - 1, okColumn, okWidth, kvEHitKind::MessageBoxOk, 0, nullptr});
}

}  // namespace

std::vector<std::wstring> WrapText(std::wstring_view text, int width, int maxLines) {
    std::vector<std::wstring> lines;
    width = std::max(width, 1);
    maxLines = std::max(maxLines, 1);
    std::size_t at = 0;
    // The second condition makes an empty text yield one empty line, so callers can count on a
    // first line.
    while (at < text.size() || lines.empty()) {
        std::wstring_view rest = text.substr(at);
        // A line end in the text ends its row ("...for reading.\nThe receiver ...").
        const std::size_t lineEnd = rest.find(L'\n');
        const std::wstring_view line = rest.substr(0, lineEnd);
        // The last permitted line takes all that remains, with line ends turned into blanks since
        // it must stay on one row.
        if (static_cast<int>(lines.size()) == maxLines - 1) {
            std::wstring last(rest);
            std::replace(last.begin(), last.end(), L'\n', L' ');
            lines.push_back(std::move(last));
            break;
        }
        std::size_t cut = line.size();
        if (static_cast<int>(line.size()) > width) {
            // Searching from index width, not width - 1, accepts a blank just past the limit:
            // "hello world" at width 5 still gives "hello".
            cut = line.rfind(L' ', static_cast<std::size_t>(width));
            // Without a usable blank the word itself is split: 12 letters at width 5 become 5, 5
            // and 2. A blank at index 0 does not count, as cutting there would give an empty line.
            if (cut == std::wstring_view::npos || cut == 0) cut = static_cast<std::size_t>(width);
        }
        lines.emplace_back(line.substr(0, cut));
        at += cut;
        // The line is used up to its line end, which is stepped over here. One at the very end of
        // the text adds no empty row, while two in a row leave an empty row between their lines.
        if (cut == line.size() && lineEnd != std::wstring_view::npos) {
            ++at;
            if (at == text.size()) break;
            continue;
        }
        // After a cut inside a line, the blanks at the cut are dropped so the next line does not
        // begin with them.
        if (cut == line.size()) break;
        while (at < text.size() && text[at] == L' ') ++at;
    }
    return lines;
}

kvSScreen RenderScreen(const kvSUiView& view, int width, int height, const kvSPopupState& popup, bool unicode) {
    kvSScreen screen{kvCScreenGrid(width, height), {}, false};
    if (width < kMinimumScreenWidth || height < kMinimumScreenHeight) {
        // Returns with the notice alone and no regions, so nothing on this screen can be clicked.
        screen.tooSmall = true;
        std::wstring notice = L"The terminal is too small for Ostrel: it needs " + std::to_wstring(kMinimumScreenWidth) +
                              L" x " + std::to_wstring(kMinimumScreenHeight) + L", this one is " +
                              std::to_wstring(width) + L" x " + std::to_wstring(height) + L".";
        PutLines(screen.grid, 0, 0, WrapText(notice, std::max(width, 1), std::max(height, 1)), kCellNormal);
        return screen;
    }
    const kvSSheetOrigin origin = CentredOrigin(width, height);
    const int left = origin.left + kPageLeft;
    // These defaults hold when there is no valid active page. On an 80 x 24 screen the buttons
    // then fall on row 21 and the help line on row 22.
    int pageRight = left + 44;
    int buttonsRow = origin.top + kPageTop + 19;
    if (view.hasSheet) {
        const kvSSheetView& sheet = view.sheet;
        screen.grid.Put(origin.top, left, sheet.caption, kCellBold);
        DrawTabs(screen, sheet, origin);
        // An index outside the pages skips the page and its pop-up; caption, tabs and buttons are
        // still drawn.
        if (sheet.activePage >= 0 && sheet.activePage < static_cast<int>(sheet.pages.size())) {
            const kvSPageView& page = sheet.pages[static_cast<std::size_t>(sheet.activePage)];
            const kvCPageRows pageRows(page, origin);
            // The two buttons and their gap take 18 columns, so the minimum of 20 keeps them to
            // the right of the page's left edge.
            pageRight = left + std::max(ColumnsToFit(page.cx), 20);
            // As tall as the tallest page, so OK and Cancel stay put from page to page.
            int rows = pageRows.Height();
            for (const kvSPageView& other : sheet.pages) rows = std::max(rows, kvCPageRows(other, origin).Height());
            buttonsRow = pageRows.PageTop() + rows;
            DrawPage(screen, page, pageRows, unicode);
            if (popup.list) {
                if (const kvSControlView* list = FindControl(page, popup.list))
                    DrawPopup(screen, *list, popup, pageRows, buttonsRow, unicode);
            }
        }
        DrawSheetButtons(screen, buttonsRow, pageRight, sheet.focus);
    }
    if (view.busy) {
        screen.grid.Put(buttonsRow + 1, left, L"Busy...", kCellBold | kCellReverse);
    } else {
        screen.grid.Put(buttonsRow + 1, left, kKeyHelp, kCellDim);
    }
    // Drawn in list order, so the last box lies on top.
    for (const kvSMessageBoxView& box : view.messageBoxes) DrawMessageBox(screen, box);
    return screen;
}

// The right end of a region is exclusive. The pointer refers into screen.hits and is void once
// that list changes or the screen is replaced.
const kvSHitRegion* HitAt(const kvSScreen& screen, int row, int column) {
    for (const kvSHitRegion& hit : screen.hits)
        if (hit.row == row && column >= hit.column && column < hit.column + hit.width) return &hit;
    return nullptr;
}
