#pragma once
// The program's dialog templates and its logo.
#include "platform/window/win_api.h"

extern const kvSDialogTemplate kStatusDialog;         // IDD_STATUS
extern const kvSDialogTemplate kTuneDialog;           // IDD_TUNE
extern const kvSDialogTemplate kConfigurationDialog;  // IDD_CONFIGURATION
extern const kvSDialogTemplate kHistoryDialog;        // IDD_HISTORY
extern const kvSBitmapResource kLogoBitmap;           // IDB_LOGO
