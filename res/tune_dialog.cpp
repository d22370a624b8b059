// Dialog 132, the Tune page: how to tune, and what to tune to.
#include <iterator>

#include "res/dialogs.h"
#include "res/resource_ids.h"

namespace {
using enum kvEControlKind;
// The three radio buttons form one group: it starts at the first and runs
// up to the Tune button, the next control that starts a group.
constexpr DWORD kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kSortedList = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kLabel = SS_LEFT | WS_GROUP;

const kvSDialogControl kControls[] = {
    // id                  kind          text                   style                              x   y    cx   cy  image
    {IDC_TUNE_AUTOMATIC,    RadioButton,  L"Tune Automatically", kFirstRadio,                       4,  4,   101, 10, 0},
    {IDC_TUNE_BY_FREQUENCY, RadioButton,  L"Tune by Frequency:", kRadio,                            4,  16,  101, 10, 0},
    {IDC_FREQUENCY_LIST,    DropDownList, nullptr,               kSortedList,                       81, 29,  48,  55, 0},
    {IDC_MSK_RATE_LIST,     DropDownList, nullptr,               kSortedList,                       81, 43,  48,  85, 0},
    {IDC_TUNE_BY_SITE,      RadioButton,  L"Tune by Site:",      kRadio,                            4,  57,  101, 10, 0},
    {IDC_REGION_LIST,       DropDownList, nullptr,               kSortedList,                       57, 69,  72,  90, 0},
    {IDC_COUNTRY_LIST,      DropDownList, nullptr,               kSortedList,                       57, 82,  72,  90, 0},
    {IDC_BEACON_LIST,       DropDownList, nullptr,               kSortedList,                       57, 95,  72,  65, 0},
    {IDC_TUNE,              PushButton,   L"Tune",               BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 48, 111, 34, 11, 0},
    {IDC_STATIC,            Static,       L"Frequency:",         kLabel,                            19, 29,  38,  8,  0},
    {IDC_STATIC,            Static,       L"MSK Rate (bps):",    kLabel,                            19, 43,  54,  8,  0},
    {IDC_STATIC,            Static,       L"Region:",            kLabel,                            19, 69,  25,  8,  0},
    {IDC_STATIC,            Static,       L"Country:",           kLabel,                            19, 82,  28,  8,  0},
    {IDC_STATIC,            Static,       L"Beacon:",            kLabel,                            19, 95,  28,  8,  0},
    {IDC_STATIC,            Bitmap,       nullptr,               SS_BITMAP,                         32, 131, 67,  12, IDB_LOGO},
};
}  // namespace

const kvSDialogTemplate kTuneDialog{
    IDD_TUNE, L"Tune", 132, 147, L"Arial", 8, kControls, std::size(kControls),
};
