#pragma once
// Wide text (wchar_t) inside, 8-bit text at the edges, converted in the
// user's locale. Bytes that do not convert become their Latin-1 character,
// one by one, so no input is ever cut short or dropped.
#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/kernel/win_types.h"

// setlocale(LC_ALL, "") once at start, so what the user reads follows the
// user's locale; numbers for machines do not (machine_numbers.h).
void InitTextLocale();

// 8-bit to wide: converts bytes[0..count) into out (capacity characters,
// terminator included; always terminated when capacity > 0). Returns the
// number of characters stored. Stops early only when out is full.
std::size_t MultiByteToWide(const char* bytes, std::size_t count, wchar_t* out, std::size_t capacity);
std::wstring MultiByteToWide(std::string_view bytes);

// The wide character of one byte on its own, as the platform's one-byte
// conversion gives it; L'\0' when the byte is not a character by itself.
wchar_t SingleByteToWide(unsigned char byte);

// Wide to 8-bit, all or nothing (wcstombs): writes the bytes and a terminator
// into out and returns the byte count, or returns -1 and leaves out empty when
// a character does not convert or the result with its terminator does not fit.
long WideToMultiByte(const wchar_t* text, char* out, std::size_t capacity);
// Wide to UTF-8 for files and logs that are UTF-8 whatever the locale.
std::string WideToUtf8(std::wstring_view text);
// A byte that is not part of valid UTF-8 reads as its Latin-1 character. The
// buffer form stores at most capacity - 1 characters and a terminator, and
// returns the characters stored.
std::wstring Utf8ToWide(std::string_view bytes);
std::size_t Utf8ToWide(std::string_view bytes, wchar_t* out, std::size_t capacity);

// swprintf with the platform's meaning of %s and %c in wide formats (a wide
// text or character). Always terminates; returns characters written or -1
// when the result was cut.
int FormatWide(wchar_t* out, std::size_t capacity, const wchar_t* format, ...);
int FormatWideV(wchar_t* out, std::size_t capacity, const wchar_t* format, va_list arguments);

// _wtol / atol: leading white space, optional sign, decimal digits up to the
// first other character; 0 without digits. Wraps to 32 bits like the original.
LONG WideToLong(const wchar_t* text);
LONG BytesToLong(const char* text);
// Reals are read in the "C" form: platform/kernel/machine_numbers.h.

// Case-insensitive comparison of wide texts (0 when equal).
int CompareWideNoCase(const wchar_t* a, const wchar_t* b);
