#pragma once
// The shown sheet's page switching (owner thread).
#include "platform/window/window_model.h"

// Makes page index the active one: builds its dialog the first time
// (WM_INITDIALOG), then sends PSN_SETACTIVE. False for no such page.
bool kvShowSheetPage(kvSSheetState& sheet, int index);
