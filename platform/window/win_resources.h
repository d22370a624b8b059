#pragma once
// Resources: a module instance (HINSTANCE) is a kvSResourceModule, the string
// table, dialog templates and bitmaps of one program (res/ builds the
// program's own). Resources are named by number through MAKEINTRESOURCEW.
#include <cstddef>
#include <cstdint>

#include "platform/kernel/win_types.h"

inline LPWSTR MAKEINTRESOURCEW(std::uintptr_t id) {
    return reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
inline LPWSTR MAKEINTRESOURCE(std::uintptr_t id) { return MAKEINTRESOURCEW(id); }
inline bool IS_INTRESOURCE(const wchar_t* name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

struct kvSStringResource {
    UINT id;
    const wchar_t* text;
};

// What a template control is; the style flags refine it (WS_GROUP starts a
// radio group, CBS_SORT sorts a list, SS_RIGHT aligns a text, BS_MULTILINE
// lets a check box wrap, WS_DISABLED starts it disabled).
enum class kvEControlKind : BYTE {
    None,               // not a control: a plain window, a dialog, a sheet
    Static,             // a text
    PushButton,
    DefaultPushButton,
    CheckBox,           // toggles itself when clicked
    RadioButton,        // checks itself and unchecks the others of its group
    GroupBox,           // a frame with a title
    DropDownList,       // items with a data word each, one selected or none
    Bitmap,             // shows bitmap resource `image`
    Plot,               // values against time (plot_data.h), set by its page
};

constexpr int IDC_STATIC = -1;  // the id of controls nobody asks for

// One row of a template; positions and sizes in dialog units.
struct kvSDialogControl {
    int id;
    kvEControlKind kind;
    const wchar_t* text;  // nullptr for none
    DWORD style;
    short x, y, cx, cy;
    UINT image;  // bitmap resource of a Bitmap control, else 0
};

struct kvSDialogTemplate {
    UINT id;
    const wchar_t* caption;
    short cx, cy;  // dialog units
    const wchar_t* fontName;
    WORD fontSize;
    const kvSDialogControl* controls;  // in template (and Tab) order
    std::size_t controlCount;
};

struct kvSBitmapResource {
    UINT id;
    const wchar_t* text;  // a bitmap is shown as a short strip of text
};

struct kvSResourceModule {
    const kvSStringResource* strings;
    std::size_t stringCount;
    const kvSDialogTemplate* const* dialogs;
    std::size_t dialogCount;
    const kvSBitmapResource* bitmaps;
    std::size_t bitmapCount;
};

// Copies string id of the module into buffer, cut to capacity - 1 characters
// and terminated. Returns the characters copied, 0 when the string or module
// does not exist or capacity is 0.
int LoadStringW(HINSTANCE instance, UINT id, wchar_t* buffer, int capacity);

// The template or bitmap of the module; nullptr when there is none.
const kvSDialogTemplate* FindDialogTemplate(HINSTANCE instance, LPCWSTR name);
const kvSBitmapResource* FindBitmapResource(HINSTANCE instance, UINT id);
