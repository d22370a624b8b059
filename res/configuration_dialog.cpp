// Dialog 133, the Configuration page: the receiver's ports.
#include <iterator>

#include "res/dialogs.h"
#include "res/resource_ids.h"

namespace {
using enum kvEControlKind;
// WS_TABSTOP lets the Tab key stop at a control. The group boxes and the logo go without it, so
// Tab visits only the check box, the buttons and the lists.
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kDefaultButton = BS_DEFPUSHBUTTON | WS_TABSTOP;
// The user can pick an entry but not type one. Without CBS_SORT, which the Tune page's lists have,
// entries appended to the list stay in the order they were added.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_TABSTOP;

// The parts are stacked without overlap: the input group runs from y 38 to 83 (38 + 45), the
// output group from 83 to 128, and the logo starts at 131. A taller group means moving everything
// below it. The lists' cy of 93 takes in the opened list, as is usual for a drop-down, so it may
// reach past its group.
const kvSDialogControl kControls[] = {
    // id               kind               text                                        style                                        x   y    cx   cy  image
    {IDC_SAME_PORT,      CheckBox,          L"Use the same port for input and output.", BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP, 4,  4,   124, 15, 0},
    {IDC_SCAN_PORTS,     PushButton,        L"Scan for Available Ports",                kButton,                                     4,  21,  124, 14, 0},
    {IDC_INPUT_GROUP,    GroupBox,          L"Input Port",                              BS_GROUPBOX,                                 4,  38,  124, 45, 0},
    {IDC_INPUT_LIST,     DropDownList,      nullptr,                                    kList,                                       8,  48,  55,  93, 0},
    {IDC_TEST_INPUT,     PushButton,        L"Test",                                    kButton,                                     78, 47,  46,  14, 0},
    {IDC_OPEN_INPUT,     DefaultPushButton, L"Open",                                    kDefaultButton,                              42, 64,  46,  14, 0},
    {IDC_OUTPUT_GROUP,   GroupBox,          L"Output Port",                             BS_GROUPBOX,                                 4,  83,  124, 45, 0},
    {IDC_OUTPUT_LIST,    DropDownList,      nullptr,                                    kList,                                       8,  95,  53,  93, 0},
    {IDC_TEST_OUTPUT,    PushButton,        L"Test",                                    kButton,                                     78, 94,  46,  14, 0},
    {IDC_OPEN_OUTPUT,    DefaultPushButton, L"Open",                                    kDefaultButton,                              42, 110, 46,  14, 0},
    {IDC_STATIC,         Bitmap,            nullptr,                                    SS_BITMAP,                                   32, 131, 67,  12, IDB_LOGO},
};
}  // namespace

// dialogs.h declares this extern, which gives the const object external linkage; without that
// include it would be private to this file and OstrelModule could not link to it.
const kvSDialogTemplate kConfigurationDialog{
    IDD_CONFIGURATION, L"Configuration", 132, 147, L"Arial", 8, kControls, std::size(kControls),
};
