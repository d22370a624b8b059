#pragma once
// Turns keys and mouse clicks into the window model's actions, as a user of
// the sheet expects: Tab moves the focus round the page's controls, OK,
// Cancel and the tab strip, Space/Enter press, arrows change a list (on the
// tab strip Left and Right change the page), F1-F4 switch pages, F10 is OK,
// Esc is Cancel. On a page with a plot, the digits 1 to 9 press its push
// buttons in template order (its spans). Pure of the terminal:
// the keys come decoded, the screen comes as laid out.
#include "tui/screen_layout.h"

enum class kvEKey {
    None,
    Character,  // a printable character
    Tab,
    BackTab,
    Enter,
    Space,
    Escape,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    AltDown,
    CtrlPageUp,
    CtrlPageDown,
    F1,
    F2,
    F3,
    F4,
    F10,
    Click,  // mouse button 1 at row, column
};

struct kvSKeyEvent {
    kvEKey key = kvEKey::None;
    wchar_t character = 0;
    int row = 0;
    int column = 0;
};

class kvCInputHandler {
public:
    // Acts on one event. view and screen describe what the user saw; they are
    // not used after the action, which may run dialog code and nest loops.
    void Handle(const kvSKeyEvent& event, const kvSUiView& view, const kvSScreen& screen);
    const kvSPopupState& Popup() const { return popup; }
    // Forgets a pop-up whose list is gone (page switched, sheet closed).
    void Validate(const kvSUiView& view);

private:
    void HandleMessageBox(const kvSKeyEvent& event, const kvSScreen& screen);
    void HandlePopup(const kvSKeyEvent& event, const kvSUiView& view, const kvSScreen& screen);
    void HandleClick(const kvSKeyEvent& event, const kvSUiView& view, const kvSScreen& screen);
    void HandleFocused(const kvSKeyEvent& event, const kvSControlView& focused);
    // A key while OK, Cancel or the tab strip has the focus.
    void HandleSheetFocus(const kvSKeyEvent& event, const kvSUiView& view);
    void OpenPopup(const kvSControlView& list);
    // A digit on a page with a plot: TRUE when it pressed a button.
    bool PressPlotButton(const kvSKeyEvent& event, const kvSUiView& view);

    kvSPopupState popup;
};
