#pragma once
// The shown sheet's page switching and its focus ring (owner thread).
#include "platform/window/window_model.h"

// Makes page index the active one: builds its dialog the first time
// (WM_INITDIALOG), then sends PSN_SETACTIVE. False for no such page.
bool kvShowSheetPage(kvSSheetState& sheet, int index);

// Puts the sheet's focus on a stop of its own, or back on its page.
void kvSetSheetFocus(kvSSheetState& sheet, kvESheetFocus focus);
// One step of Tab (Shift-Tab backwards) round the ring: page is the active
// page's dialog, whose focusable controls come first in template order.
void kvMoveSheetFocus(kvSSheetState& sheet, kvCWindow& page, bool backwards);
