/*
 * Turns sizes in dialog units into pixels using integer arithmetic alone. BaseUnitsOf makes the
 * two scale factors from font measurements, and the other conversions pass them through one
 * rounding helper.
 */
#include "gui/dialog_layout.h"

#include <algorithm>

namespace gui {
namespace {

// value * numerator / denominator, rounded to the nearest (MulDiv).
int Scale(int value, int numerator, int denominator) {
    // Widened first so the multiplication can't overflow an int. Half the denominator is added
    // away from zero: 42 / 4 gives 11 and -42 / 4 gives -11.
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

// A letters width of 390 gives 15 per pair, then 8 per letter.
BaseUnits BaseUnitsOf(int lettersWidth, int charHeight) {
    // The average over 26 letter pairs, rounded as the home platform does.
    return {std::max(1, (lettersWidth / 26 + 1) / 2), std::max(1, charHeight)};
}

int PixelsAcross(const BaseUnits& units, int dialogUnits) { return Scale(dialogUnits, units.horizontal, 4); }
int PixelsDown(const BaseUnits& units, int dialogUnits) { return Scale(dialogUnits, units.vertical, 8); }

PixelRect ToPixels(const BaseUnits& units, int x, int y, int cx, int cy) {
    return {PixelsAcross(units, x), PixelsDown(units, y), PixelsAcross(units, cx), PixelsDown(units, cy)};
}

int VisibleListItems(const PixelRect& templateRect, int lineHeight, int itemHeight) {
    if (itemHeight <= 0) return 1;
    return std::max(1, (templateRect.height - lineHeight) / itemHeight);
}

}  // namespace gui
