#pragma once
// Lays the window model out on a grid of character cells: caption, tab strip,
// the active page drawn from its template (3 dialog units a column, 8 a row),
// [ OK ] [ Cancel ], a line of key help, then pop-up list and message boxes.
// Pure: a snapshot of the model in, cells and clickable regions out.
#include <vector>

#include "platform/window/frontend.h"
#include "tui/screen_grid.h"

// An open pop-up list: which list, and the item the arrows are on.
struct kvSPopupState {
    HWND list = nullptr;
    int highlighted = 0;
};

enum class kvEHitKind { Tab, Control, Ok, Cancel, MessageBoxOk, PopupItem };

struct kvSHitRegion {
    int row;
    int column;
    int width;
    kvEHitKind kind;
    int index;      // tab number, pop-up item
    HWND control;   // Control, PopupItem (the list)
};

struct kvSScreen {
    kvCScreenGrid grid;
    std::vector<kvSHitRegion> hits;
    bool tooSmall = false;
};

// The sheet with its key help line, at one column per 3 and one row per 8
// dialog units: what README and design.md promise, 80 x 24.
constexpr int kMinimumScreenWidth = 80;
constexpr int kMinimumScreenHeight = 24;

// unicode: the terminal shows "…" (otherwise a cut text ends in "..."). On a
// screen larger than 80 x 24 the sheet is centred.
kvSScreen RenderScreen(const kvSUiView& view, int width, int height, const kvSPopupState& popup,
                       bool unicode = true);
// The region under a cell, topmost first; nullptr for none.
const kvSHitRegion* HitAt(const kvSScreen& screen, int row, int column);

// Word-wraps text into lines of at most width characters, using at most
// maxLines lines; a line end in the text starts a new line. Whatever does not
// fit stays on the last line, so no text is ever cut (it runs on to the right).
std::vector<std::wstring> WrapText(std::wstring_view text, int width, int maxLines);
