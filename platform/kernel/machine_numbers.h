#pragma once
// Numbers for machines to read (the serial line, files, JSON, CSV): written
// and read in the "C" form, a decimal point and no grouping, whatever the
// user's locale. What the user reads goes through FormatWide and follows the
// locale instead.
#include <cstdarg>
#include <cstddef>

#include "platform/kernel/win_types.h"

// FormatWide (the platform's %s) and snprintf, in the "C" form.
int FormatWideC(wchar_t* out, std::size_t capacity, const wchar_t* format, ...);
int FormatWideCV(wchar_t* out, std::size_t capacity, const wchar_t* format, va_list arguments);
int FormatBytesC(char* out, std::size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The number at the start of a received field, read as WideToLong reads it
// (blanks, sign, digits up to the first other character; 0 without digits),
// but false when the digits overflow LONG.
bool ReadLongField(const wchar_t* text, LONG& value);
// The number at the start of a received field in the "C" form (blanks, sign,
// digits, point, exponent; what follows is ignored; 0.0 without a number),
// false when it is not a finite double ("nan", "inf", "1e999").
bool ReadRealField(const wchar_t* text, double& value);
// swscanf(text, "%lf") in the "C" form: 0.0 when no number can be read.
double ReadRealC(const wchar_t* text);
