#pragma once
// How every part of the program shows texts to the user. A text is loaded
// through the controller's shell into its shared text buffer and used at
// once (the next load overwrites it); when the load fails the caller's
// built-in text stands in. A message box has no owner window, the
// controller's caption and one OK button.
#include "platform/kernel/win_types.h"

// The loaded text, valid until the next load, or builtIn (which may be null,
// for "show nothing") when the string cannot be loaded.
const wchar_t* LoadUserText(UINT id, const wchar_t* builtIn);

// The shell's message box with the caption; 0 without a shell.
int ShowUserMessage(const wchar_t* text);
