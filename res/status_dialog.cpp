// Dialog 131, the Status page: site details and receiver health, read-only.
#include <iterator>

#include "res/dialogs.h"
#include "res/resource_ids.h"

namespace {
using enum kvEControlKind;
// WS_GROUP makes each text start a group of its own. No control on this page has WS_TABSTOP, as
// there is nothing to operate.
constexpr DWORD kLabel = SS_LEFT | WS_GROUP;
constexpr DWORD kRightLabel = SS_RIGHT | WS_GROUP;

// Each caption shares its y with the value beside it, so the two must move together. Right-aligned
// captions end at x 83 (7 + 76) and their values start at 87, a gap of 4. The values have their
// own ids so that they can be set one by one, and show "N/A" until then; IDC_STATIC repeats and
// cannot single out a control.
const kvSDialogControl kControls[] = {
    // id          kind      text                       style        x    y    cx   cy  image
    {IDC_STATIC,   Static,   L"Site:",                  kLabel,      7,   16,  24,  8,  0},
    {IDC_SITE,     Static,   L"N/A",                    kLabel,      37,  16,  88,  14, 0},
    {IDC_STATIC,   Static,   L"Frequency:",             kRightLabel, 7,   35,  76,  8,  0},
    {IDC_FREQUENCY, Static,  L"N/A",                    kLabel,      87,  35,  38,  8,  0},
    {IDC_STATIC,   Static,   L"Minimum Shift Keying:",  kRightLabel, 7,   46,  76,  8,  0},
    {IDC_MSK_RATE, Static,   L"N/A",                    kLabel,      87,  46,  38,  8,  0},
    {IDC_STATIC,   Static,   L"Station ID:",            kRightLabel, 7,   58,  76,  8,  0},
    {IDC_STATION_ID, Static, L"N/A",                    kLabel,      87,  58,  38,  8,  0},
    {IDC_STATIC,   Static,   L"Locked:",                kRightLabel, 7,   88,  76,  8,  0},
    {IDC_LOCKED,   Static,   L"N/A",                    kLabel,      87,  88,  38,  8,  0},
    {IDC_STATIC,   Static,   L"Signal Strength:",       kRightLabel, 7,   98,  76,  8,  0},
    {IDC_SIGNAL_STRENGTH, Static, L"N/A",               kLabel,      87,  98,  38,  8,  0},
    {IDC_STATIC,   Static,   L"Signal to Noise Ratio:", kRightLabel, 7,   108, 76,  8,  0},
    {IDC_SIGNAL_TO_NOISE, Static, L"N/A",               kLabel,      87,  108, 38,  8,  0},
    {IDC_STATIC,   GroupBox, L"Site Details",           BS_GROUPBOX, 4,   4,   124, 69, 0},
    {IDC_STATIC,   GroupBox, L"Receiver Health",        BS_GROUPBOX, 4,   79,  124, 46, 0},
    {IDC_STATIC,   Bitmap,   nullptr,                   SS_BITMAP,   32,  131, 67,  12, IDB_LOGO},
};
}  // namespace

// The size, 132 by 147, is the same as that of the Tune and Configuration pages, and the logo sits
// at the same place on all three. std::size keeps the count right when a row is added.
const kvSDialogTemplate kStatusDialog{
    IDD_STATUS, L"Status", 132, 147, L"Arial", 8, kControls, std::size(kControls),
};
