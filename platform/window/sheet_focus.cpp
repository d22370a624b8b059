// The sheet's focus ring: the active page's focusable controls in template
// order, then OK, Cancel and the tab strip, and round again. A page with no
// focusable control (the Status page) leaves a ring of the sheet's three.
#include <algorithm>
#include <iterator>

#include "platform/window/controls.h"
#include "platform/window/sheet.h"

namespace {

// The sheet's own stops, in Tab order after the page's controls.
constexpr kvESheetFocus kSheetStops[] = {kvESheetFocus::Ok, kvESheetFocus::Cancel, kvESheetFocus::Tabs};

void FocusControl(kvSSheetState& sheet, kvCWindow& page, HWND control) {
    if (sheet.focus == kvESheetFocus::Page && page.focus == control) return;
    sheet.focus = kvESheetFocus::Page;
    page.focus = control;
    kvNotifyModelChanged();
}

}  // namespace

void kvSetSheetFocus(kvSSheetState& sheet, kvESheetFocus focus) {
    if (sheet.focus == focus) return;
    sheet.focus = focus;
    kvNotifyModelChanged();
}

void kvMoveSheetFocus(kvSSheetState& sheet, kvCWindow& page, bool backwards) {
    if (sheet.focus == kvESheetFocus::Page) {
        if (HWND next = kvNextFocusable(page, page.focus, backwards)) return FocusControl(sheet, page, next);
        // Past the page's last control comes OK; before its first, the tabs.
        return kvSetSheetFocus(sheet, backwards ? kvESheetFocus::Tabs : kvESheetFocus::Ok);
    }
    const auto at = std::find(std::begin(kSheetStops), std::end(kSheetStops), sheet.focus) - std::begin(kSheetStops);
    const auto next = at + (backwards ? -1 : 1);
    if (next >= 0 && next < static_cast<std::ptrdiff_t>(std::size(kSheetStops)))
        return kvSetSheetFocus(sheet, kSheetStops[next]);
    // Off either end of the sheet's stops: into the page from that side, or
    // round to the other end when the page has nothing to focus.
    if (HWND entered = kvNextFocusable(page, nullptr, backwards)) return FocusControl(sheet, page, entered);
    kvSetSheetFocus(sheet, backwards ? kvESheetFocus::Tabs : kvESheetFocus::Ok);
}
