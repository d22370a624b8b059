#pragma once
// What the desktop window shows and what the user can ask of it, in std
// types: the window model's snapshot and actions, converted here and nowhere
// else (model_bridge.cpp), so the rest of gui/ never sees a Win32 type.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/plot_data.h"

namespace gui {

// A control of the model: its window handle as a number; 0 for none.
using ControlId = std::uintptr_t;

enum class ControlKind { Other, Static, PushButton, DefaultPushButton, CheckBox, RadioButton, GroupBox, DropDownList, Bitmap, Plot };

struct ControlState {
    ControlId id = 0;
    int templateId = -1;  // the id in its dialog template (-1: a static one)
    ControlKind kind = ControlKind::Other;
    std::wstring text;    // a list's selected item; a bitmap's name
    bool rightAligned = false;
    bool startsGroup = false;  // the first of a radio group, or what ends one
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    bool enabled = true;
    bool focused = false;
    bool focusable = false;
    bool checked = false;
    std::vector<std::wstring> items;  // drop-down lists, in the model's order
    int selection = -1;
    std::shared_ptr<const kvSPlotData> plot;  // Plot only; a new one when it changed
};

struct PageState {
    std::wstring title;
    bool created = false;
    int cx = 0, cy = 0;  // dialog units
    std::vector<ControlState> controls;  // template order
};

struct MessageBoxState {
    std::wstring text;
    std::wstring caption;
};

// Where the keyboard focus is in the window: on the page (the model's focus)
// or on the sheet's own OK, Cancel or tab strip, which the window keeps.
enum class SheetStop { Page, Ok, Cancel, Tabs };

struct UiState {
    bool hasSheet = false;
    std::wstring caption;
    int activePage = -1;
    bool acceptsInput = false;  // shown, not closing, no message box above
    bool closing = false;       // OK or Cancel was pressed; the pages are being told
    std::vector<PageState> pages;
    std::vector<MessageBoxState> messageBoxes;  // the top one last
    bool busy = false;
    SheetStop sheetStop = SheetStop::Page;  // the window's, not the model's
};

// What the user asks, in terms of the model.
struct Action {
    enum class Kind { None, Click, Select, Focus, ShowPage, Ok, Cancel, CloseMessageBox, OpenList, FocusSheet };
    Kind kind = Kind::None;
    ControlId control = 0;
    int index = -1;  // Select: the item; ShowPage: the page; FocusSheet: the SheetStop
};

// The calling (user-interface) thread's model, now.
UiState ReadUiState();
// Does it; false when the user could not have done it. OpenList and
// FocusSheet are the window's own business and answer false here.
bool Perform(const Action& action);
// Whether a cursor the model shows is its wait cursor.
bool IsWaitCursor(const void* cursor);

const PageState* ActivePage(const UiState& state);
const ControlState* FindControl(const UiState& state, ControlId id);
const ControlState* FocusedControl(const UiState& state);

}  // namespace gui
