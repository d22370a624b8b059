/*
 * Routes one decoded event at a time by fixed precedence: an open message box takes it first, then
 * an open pop-up list, then the sheet-wide keys, then the digits of a page with a plot, and last
 * whatever has the focus. Every outcome leaves through a kvUi call or a change to popup, the one
 * state kept between events. That state names a list by its window, not by pointer, so each event
 * looks the list up again in the view it was given. Moving inside an open pop-up changes the
 * highlight alone; the list's selection changes on Enter, Space or a click on an item.
 */
#include "tui/input_handler.h"

#include <algorithm>
#include <cwctype>

#include "platform/kernel/name_fold.h"

namespace {

// Returns null without a sheet or when activePage is out of range, so the two searches below need
// no checks of their own. The pointer refers into view and lives no longer than it does.
const kvSPageView* ActivePage(const kvSUiView& view) {
    if (!view.hasSheet) return nullptr;
    int active = view.sheet.activePage;
    if (active < 0 || active >= static_cast<int>(view.sheet.pages.size())) return nullptr;
    return &view.sheet.pages[static_cast<std::size_t>(active)];
}

// Searches the active page alone, so a window on another page counts as not found. Validate
// depends on this to drop a pop-up after a page switch.
const kvSControlView* FindControl(const kvSUiView& view, HWND window) {
    if (const kvSPageView* page = ActivePage(view))
        for (const kvSControlView& control : page->controls)
            if (control.window == window) return &control;
    return nullptr;
}

const kvSControlView* FocusedControl(const kvSUiView& view) {
    if (const kvSPageView* page = ActivePage(view))
        for (const kvSControlView& control : page->controls)
            if (control.focused) return &control;
    return nullptr;
}

// The list position a navigation key moves to; -1 when it does not move.
int NavigatedIndex(kvEKey key, int current, int count) {
    constexpr int kPage = 8;
    if (count == 0) return -1;
    int target = current;
    switch (key) {
        // With nothing selected (current is -1) Up goes to the first item, as Down does through -1
        // + 1 = 0.
        case kvEKey::Up: target = current < 0 ? 0 : current - 1; break;
        case kvEKey::Down: target = current + 1; break;
        case kvEKey::Home: target = 0; break;
        case kvEKey::End: target = count - 1; break;
        case kvEKey::PageUp: target = std::max(0, current - kPage); break;
        case kvEKey::PageDown: target = std::min(count - 1, current + kPage); break;
        default: return -1;
    }
    // Up at the first item and Down at the last leave the range and count as no move, while the
    // page keys were clamped and end here through target == current. With 5 items, PageDown from 1
    // gives min(4, 9) = 4, and from 4 gives 4 again, so -1.
    if (target < 0 || target >= count || target == current) return -1;
    return target;
}

// The next item after current whose text begins with character, wrapping;
// letter case and accents ignored (a typed "o" finds "\u00d8resund").
int ItemStartingWith(const kvSControlView& list, wchar_t character, int current) {
    const int count = static_cast<int>(list.items.size());
    for (int step = 1; step <= count; ++step) {
        // Step runs to count inclusive, so the current item is tested last and is found again if
        // it is the sole match. With three items and current 2, the order is 0, 1, 2; with current
        // -1 it starts at 0 as well.
        int index = ((current < 0 ? -1 : current) + step + count) % count;
        if (SameFirstFoldedLetter(list.items[static_cast<std::size_t>(index)].text, character)) return index;
    }
    return -1;
}

void SwitchPage(const kvSUiView& view, int delta) {
    const int count = static_cast<int>(view.sheet.pages.size());
    if (count == 0) return;
    // Adding count keeps the remainder from going negative: with four pages, -1 from page 0 gives
    // (0 - 1 + 4) % 4 = 3, and +1 from page 3 gives 0.
    kvUiShowPage((view.sheet.activePage + delta + count) % count);
}

}  // namespace

void kvCInputHandler::Validate(const kvSUiView& view) {
    const kvSControlView* list = popup.list ? FindControl(view, popup.list) : nullptr;
    // Besides a vanished list, a disabled or emptied one closes the pop-up, and so does a message
    // box, which takes over the keys. After this, a set popup.list names an enabled list with
    // items on the active page.
    if (!list || !list->enabled || list->items.empty() || !view.messageBoxes.empty()) popup = {};
}

void kvCInputHandler::Handle(const kvSKeyEvent& event, const kvSUiView& view, const kvSScreen& screen) {
    // Must come before the dispatch below, which trusts popup.list to decide whether the pop-up
    // gets the event.
    Validate(view);
    if (!view.messageBoxes.empty()) return HandleMessageBox(event, screen);
    if (!view.hasSheet || screen.tooSmall) return;
    if (popup.list) return HandlePopup(event, view, screen);
    switch (event.key) {
        case kvEKey::Tab: kvUiMoveFocus(false); return;
        case kvEKey::BackTab: kvUiMoveFocus(true); return;
        case kvEKey::F1: kvUiShowPage(0); return;
        case kvEKey::F2: kvUiShowPage(1); return;
        case kvEKey::F3: kvUiShowPage(2); return;
        case kvEKey::F4: kvUiShowPage(3); return;
        case kvEKey::CtrlPageUp: SwitchPage(view, -1); return;
        case kvEKey::CtrlPageDown: SwitchPage(view, +1); return;
        case kvEKey::F10: kvUiPressOk(); return;
        case kvEKey::Escape: kvUiPressCancel(); return;
        case kvEKey::Click: return HandleClick(event, view, screen);
        default: break;
    }
    // Comes before the focus handling, so on a page with a plot a digit that presses a button
    // never reaches a focused list's search by first letter. A digit that presses nothing falls
    // through to it.
    if (PressPlotButton(event, view)) return;
    if (view.sheet.focus != kvESheetFocus::Page) return HandleSheetFocus(event, view);
    if (const kvSControlView* focused = FocusedControl(view)) HandleFocused(event, *focused);
}

void kvCInputHandler::HandleSheetFocus(const kvSKeyEvent& event, const kvSUiView& view) {
    const bool press = event.key == kvEKey::Enter || event.key == kvEKey::Space;
    switch (view.sheet.focus) {
        case kvESheetFocus::Ok:
            if (press) kvUiPressOk();
            return;
        case kvESheetFocus::Cancel:
            if (press) kvUiPressCancel();
            return;
        case kvESheetFocus::Tabs: {
            // As the platform's tab strip: no wrapping at either end.
            const int step = event.key == kvEKey::Left ? -1 : event.key == kvEKey::Right ? 1 : 0;
            // Unlike SwitchPage, the target is range-checked instead of wrapped: Left on page 0
            // gives -1 and nothing happens. Keys other than Left and Right leave step at 0 and are
            // ignored.
            const int target = view.sheet.activePage + step;
            if (step != 0 && target >= 0 && target < static_cast<int>(view.sheet.pages.size())) kvUiShowPage(target);
            return;
        }
        case kvESheetFocus::Page:
            return;
    }
}

void kvCInputHandler::HandleMessageBox(const kvSKeyEvent& event, const kvSScreen& screen) {
    bool close = event.key == kvEKey::Enter || event.key == kvEKey::Space || event.key == kvEKey::Escape;
    if (event.key == kvEKey::Click) {
        const kvSHitRegion* hit = HitAt(screen, event.row, event.column);
        // A click elsewhere is swallowed: the box stays open and the sheet under it doesn't see
        // the click.
        close = hit && hit->kind == kvEHitKind::MessageBoxOk;
    }
    if (close) kvUiCloseMessageBox();
}

void kvCInputHandler::HandlePopup(const kvSKeyEvent& event, const kvSUiView& view, const kvSScreen& screen) {
    const kvSControlView* list = FindControl(view, popup.list);
    const int count = list ? static_cast<int>(list->items.size()) : 0;
    // Copied because the branches below reset popup before they still need the window.
    HWND window = popup.list;
    switch (event.key) {
        case kvEKey::Escape: popup = {}; return;
        case kvEKey::Enter:
        case kvEKey::Space: {
            int chosen = popup.highlighted;
            // The pop-up is closed before the selection is made, since that call may run dialog
            // code that comes back to this handler; it must then find no stale pop-up. The
            // highlight is saved first for the same reason.
            popup = {};
            kvUiSelectListItem(window, chosen);
            return;
        }
        case kvEKey::Character:
            if (list) {
                int index = ItemStartingWith(*list, event.character, popup.highlighted);
                if (index >= 0) popup.highlighted = index;
            }
            return;
        case kvEKey::Click: {
            const kvSHitRegion* hit = HitAt(screen, event.row, event.column);
            // Any click closes the pop-up, and one that misses its items does nothing more, so it
            // can't also press a control beneath.
            popup = {};
            if (hit && hit->kind == kvEHitKind::PopupItem) kvUiSelectListItem(window, hit->index);
            return;
        }
        default: {
            int target = NavigatedIndex(event.key, popup.highlighted, count);
            if (target >= 0) popup.highlighted = target;
            return;
        }
    }
}

void kvCInputHandler::HandleClick(const kvSKeyEvent& event, const kvSUiView& view, const kvSScreen& screen) {
    const kvSHitRegion* hit = HitAt(screen, event.row, event.column);
    if (!hit) return;
    switch (hit->kind) {
        case kvEHitKind::Tab: kvUiShowPage(hit->index); return;
        case kvEHitKind::Ok: kvUiPressOk(); return;
        case kvEHitKind::Cancel: kvUiPressCancel(); return;
        case kvEHitKind::Control: {
            const kvSControlView* control = FindControl(view, hit->control);
            // The hit comes from the laid-out screen, so the control is looked up again in the
            // view and ignored if it is gone or disabled.
            if (!control || !control->enabled) return;
            if (control->kind == kvEControlKind::DropDownList) {
                kvUiSetFocus(control->window);
                OpenPopup(*control);
                return;
            }
            kvUiClick(control->window);
            return;
        }
        default: return;
    }
}

void kvCInputHandler::HandleFocused(const kvSKeyEvent& event, const kvSControlView& focused) {
    if (focused.kind != kvEControlKind::DropDownList) {
        // Controls other than drop-down lists are pressed like a mouse click; arrows and
        // characters do nothing on them.
        if (event.key == kvEKey::Enter || event.key == kvEKey::Space) kvUiClick(focused.window);
        return;
    }
    const int count = static_cast<int>(focused.items.size());
    switch (event.key) {
        case kvEKey::Enter:
        case kvEKey::Space:
        case kvEKey::AltDown: OpenPopup(focused); return;
        case kvEKey::Character: {
            int index = ItemStartingWith(focused, event.character, focused.selection);
            // The search can wrap round to the item already selected; no selection is sent then.
            if (index >= 0 && index != focused.selection) kvUiSelectListItem(focused.window, index);
            return;
        }
        default: {
            int target = NavigatedIndex(event.key, focused.selection, count);
            if (target >= 0) kvUiSelectListItem(focused.window, target);
            return;
        }
    }
}

bool kvCInputHandler::PressPlotButton(const kvSKeyEvent& event, const kvSUiView& view) {
    if (event.key != kvEKey::Character || event.character < L'1' || event.character > L'9') return false;
    const int active = view.sheet.activePage;
    if (active < 0 || active >= static_cast<int>(view.sheet.pages.size())) return false;
    const std::vector<kvSControlView>& controls = view.sheet.pages[static_cast<std::size_t>(active)].controls;
    if (std::none_of(controls.begin(), controls.end(),
                     [](const kvSControlView& control) { return control.kind == kvEControlKind::Plot; }))
        return false;
    // Counts down over push buttons alone, skipping other kinds. For "2" wanted starts at 1: the
    // first button lowers it to 0 and the second is clicked. A digit beyond the last button
    // returns false.
    int wanted = event.character - L'1';
    for (const kvSControlView& control : controls) {
        if (control.kind != kvEControlKind::PushButton) continue;
        if (wanted-- == 0) return kvUiClick(control.window);
    }
    return false;
}

void kvCInputHandler::OpenPopup(const kvSControlView& list) {
    if (list.items.empty()) return;
    popup.list = list.window;
    // A list without a selection (-1) opens with item 0 highlighted, so Enter has a valid index to
    // choose.
    popup.highlighted = std::max(list.selection, 0);
}
