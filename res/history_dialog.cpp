// Dialog 134, the History page: the signal over the span chosen, its figures.
// Wider than the other pages: the plot wants the room, and 76 columns still
// fit an 80-column terminal.
#include <iterator>

#include "res/dialogs.h"
#include "res/resource_ids.h"

namespace {
using enum kvEControlKind;
constexpr DWORD kLabel = SS_LEFT | WS_GROUP;

const kvSDialogControl kControls[] = {
    // id                 kind        text              style        x    y    cx   cy   image
    {IDC_SPAN_10_MINUTES, PushButton, L"10 min",        WS_TABSTOP,  4,   2,   36,  12,  0},
    {IDC_SPAN_1_HOUR,     PushButton, L"1 h",           WS_TABSTOP,  44,  2,   30,  12,  0},
    {IDC_SPAN_24_HOURS,   PushButton, L"24 h",          WS_TABSTOP,  78,  2,   30,  12,  0},
    {IDC_HISTORY_SPAN,    Static,     L"",              kLabel,      120, 4,   104, 8,   0},
    {IDC_HISTORY_PLOT,    Plot,       nullptr,          0,           4,   18,  220, 104, 0},
    {IDC_HISTORY_FIGURES, Static,     L"",              kLabel,      4,   128, 220, 16,  0},
};
}  // namespace

const kvSDialogTemplate kHistoryDialog{
    IDD_HISTORY, L"History", 228, 147, L"Arial", 8, kControls, std::size(kControls),
};
