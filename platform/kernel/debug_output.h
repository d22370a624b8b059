#pragma once
// The system debug output. With OSTREL_DEBUG_LOG=FILE every line is appended
// to FILE exactly as formatted (UTF-8); without it, output goes nowhere.
#include "platform/kernel/win_types.h"

// Formats like FormatWide (%s is a wide text).
void NKDbgPrintfW(const wchar_t* format, ...);
