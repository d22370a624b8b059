#pragma once
// Turns what the user did in the window into an action on the model, the
// way the sheet behaves on its home platform: Tab and Shift-Tab move the
// focus, Space presses the focused button, Enter presses the focused push
// button and otherwise OK (the default button), Esc is Cancel, arrows move
// in a list or through a radio group, typing picks the list item that
// starts with the letter, Alt-Down or F4 opens the list, Ctrl-Tab,
// Ctrl-Shift-Tab and Ctrl-PgUp/PgDn switch pages. Clicks arrive already
// tied to their control. Pure: an input and the state in, an action out.
#include "gui/ui_state.h"

namespace gui {

enum class Key {
    None, Tab, BackTab, Enter, Space, Escape, Up, Down, Left, Right, Home, End, PageUp, PageDown,
    OpenList, NextPage, PreviousPage, Character,
};

struct Input {
    enum class Kind {
        Key,           // key (and character) went to the sheet
        Click,         // a button, check box or radio button was clicked
        ChooseItem,    // an item of a drop-down's open list was chosen
        ListOpened,    // a drop-down's list was opened with the mouse
        ClickTab,      // a page's tab
        Ok, Cancel,    // the sheet's buttons
        CloseWindow,   // the window's close button
        CloseMessageBox,
    };
    Kind kind = Kind::Key;
    Key key = Key::None;
    wchar_t character = 0;
    ControlId control = 0;
    int index = -1;  // ChooseItem: the item; ClickTab: the page
};

Action MapInput(const Input& input, const UiState& state);

}  // namespace gui
