#pragma once
// Where the window's parts go, in pixels, from the templates' dialog units
// and the dialog font: a dialog unit is a quarter of the font's average
// character width across and an eighth of its height down, as dialogs are
// laid out on their home platform. So a page keeps its template's shape at
// any font size and follows the desktop's scaling. Pure arithmetic.
namespace gui {

struct BaseUnits {
    int horizontal = 0;  // pixels for 4 dialog units across
    int vertical = 0;    // pixels for 8 dialog units down
};

// lettersWidth: the width of "A".."Z" then "a".."z" in the font;
// charHeight: its character height.
BaseUnits BaseUnitsOf(int lettersWidth, int charHeight);
inline constexpr char kBaseUnitLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

int PixelsAcross(const BaseUnits& units, int dialogUnits);
int PixelsDown(const BaseUnits& units, int dialogUnits);
PixelRect ToPixels(const BaseUnits& units, int x, int y, int cx, int cy);

// A drop-down's template height is that of its open list; closed, the box
// is one line high (lineHeight, the font's line in the toolkit's box). The
// open list shows the items that fit below the box in the template height,
// at least one.
PixelRect ClosedDropDown(const PixelRect& templateRect, int lineHeight);
int VisibleListItems(const PixelRect& templateRect, int lineHeight, int itemHeight);

// The sheet's OK and Cancel buttons and the space round the pages.
struct SheetMetrics {
    int buttonWidth = 0, buttonHeight = 0;
    int buttonGap = 0;  // between the two buttons
    int margin = 0;     // round the tabs and under the buttons
};
SheetMetrics SheetMetricsOf(const BaseUnits& units);

}  // namespace gui
