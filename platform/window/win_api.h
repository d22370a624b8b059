#pragma once
// Window, dialog, message and resource operations that the logic calls,
// under their classic names. The model behind them (queues, windows,
// dialogs, the sheet) lives beside this file; frontends see it through
// frontend.h.
#include "platform/window/win_controls.h"
#include "platform/window/win_message_box.h"
#include "platform/window/win_property_sheet.h"
#include "platform/window/win_resources.h"
#include "platform/window/win_window.h"
