#pragma once
// Dialogs built from templates (owner thread).
#include "platform/window/window_model.h"

// Makes the dialog and its controls in template order, sends WM_INITDIALOG
// (wParam: the first focusable control, lParam: parameter) and gives the
// dialog its first focus. Returns the dialog, or nullptr when the procedure
// destroyed it while it was being initialised.
HWND kvBuildDialog(HINSTANCE instance, const kvSDialogTemplate& dialogTemplate, HWND parent, DLGPROC procedure,
                   LPARAM parameter);
