#pragma once
// The system debug output. With OSTREL_DEBUG_LOG=FILE every line is appended
// to FILE (UTF-8) as a local time with milliseconds (ISO 8601), a space, the
// line as formatted and LF; without it, output goes nowhere.
#include "platform/kernel/win_types.h"

// Formats like FormatWide (%s is a wide text), numbers in the "C" form.
void NKDbgPrintfW(const wchar_t* format, ...);

// Holds the calling thread's debug output back for a scope: for a retry whose
// failure would only repeat the line the first try wrote.
class kvCQuietDebugOutput {
public:
    kvCQuietDebugOutput();
    ~kvCQuietDebugOutput();
    kvCQuietDebugOutput(const kvCQuietDebugOutput&) = delete;
    kvCQuietDebugOutput& operator=(const kvCQuietDebugOutput&) = delete;
};
