#pragma once
// What the controls of a dialog do beyond plain windows: their procedures,
// clicks with their automatic check states, selection changes, and focus.
// Owner thread only.
#include "platform/window/window_model.h"

WNDPROC kvControlProcedure(kvEControlKind kind);

// A button, check box, radio button or drop-down list that is enabled.
bool kvIsFocusable(const kvCWindow& control);

// What a click does: a check box toggles, a radio button checks itself and
// unchecks the other radio buttons of its group; then BN_CLICKED.
void kvClickButton(kvCWindow& button);
// WM_COMMAND to the control's dialog: MAKEWPARAM(id, code), lParam the control.
void kvNotifyParent(kvCWindow& control, WORD code);

// The first focusable control after from (before it, backwards) in template
// order, without wrapping round; from the edge when from is none of the
// dialog's controls. nullptr when there is none.
HWND kvNextFocusable(const kvCWindow& dialog, HWND from, bool backwards);
// Moves the dialog's focus to the next (or previous) focusable control after
// the focused one, wrapping round; none when no control can take it.
void kvMoveFocus(kvCWindow& dialog, bool backwards);
// Gives the dialog a focus when it has none that can keep it.
void kvEnsureFocus(kvCWindow& dialog);
// A control was enabled or disabled: keep its dialog's focus usable.
void kvControlEnabledChanged(kvCWindow& control);
