#pragma once
// The few sizes the window takes from the templates' dialog units (the logo,
// an indent, how many items an open list shows), in pixels of the window's
// font: a dialog unit is a quarter of the font's average character width
// across and an eighth of its height down, as dialogs measure them on their
// home platform. Everything else is the layouts' (page_plan.h). Pure
// arithmetic.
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

// The items an open list shows: those that fit below its closed box
// (lineHeight high) in its template height, at least one.
int VisibleListItems(const PixelRect& templateRect, int lineHeight, int itemHeight);

}  // namespace gui
