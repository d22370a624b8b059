/*
 * Converts text between wchar_t and 8-bit forms, builds wide formatted text, and parses and
 * compares numbers and strings. The locale conversions go through the C library, so they follow
 * the locale that InitTextLocale sets, and it has to run before them. The UTF-8 pair does its own
 * bit arithmetic and gives the same result under any locale. The forms that return a string size a
 * buffer for the worst case and call the buffer forms, which do the work.
 */
#include "platform/kernel/text.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <vector>

void InitTextLocale() { std::setlocale(LC_ALL, ""); }

std::size_t MultiByteToWide(const char* bytes, std::size_t count, wchar_t* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    std::size_t stored = 0;
    std::mbstate_t state{};
    std::size_t at = 0;
    // Keeps one place free for the terminator: a capacity of 4 takes at most 3 characters.
    while (at < count && stored + 1 < capacity) {
        wchar_t character = 0;
        std::size_t used = std::mbrtowc(&character, bytes + at, count - at, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            // Not a character in this locale (or cut off): keep the byte as Latin-1.
            character = static_cast<unsigned char>(bytes[at]);
            used = 1;
            // After a failed or partial conversion the state is no longer usable; starting afresh
            // lets the next byte be read as the start of a character.
            state = std::mbstate_t{};
        } else if (used == 0) {
            // mbrtowc reports 0 for a NUL byte, so the step is set to 1 by hand; without it the
            // loop would stay on this byte.
            character = L'\0';
            used = 1;
        }
        out[stored++] = character;
        at += used;
    }
    out[stored] = L'\0';
    return stored;
}

std::wstring MultiByteToWide(std::string_view bytes) {
    // Each stored character uses up at least one byte, so size + 1 places hold the longest result
    // and its terminator.
    std::vector<wchar_t> buffer(bytes.size() + 1);
    std::size_t stored = MultiByteToWide(bytes.data(), bytes.size(), buffer.data(), buffer.size());
    return std::wstring(buffer.data(), stored);
}

wchar_t SingleByteToWide(unsigned char byte) {
    char single = static_cast<char>(byte);
    wchar_t character = 0;
    std::mbstate_t state{};
    std::size_t used = std::mbrtowc(&character, &single, 1, &state);
    // Covers an invalid byte, the lead byte of a longer character, and the NUL byte, for which
    // mbrtowc returns 0.
    if (used != 1) return L'\0';
    return character;
}

long WideToMultiByte(const wchar_t* text, char* out, std::size_t capacity) {
    if (!text || !out || capacity == 0) return -1;
    std::mbstate_t state{};
    const wchar_t* source = text;
    // A pass without a destination only counts the bytes, terminator excluded, so nothing is
    // written before the whole text is known to convert and fit.
    std::size_t needed = std::wcsrtombs(nullptr, &source, 0, &state);
    // The error value is tested first because adding 1 to it wraps to 0, which would pass the
    // capacity test.
    if (needed == static_cast<std::size_t>(-1) || needed + 1 > capacity) {
        out[0] = '\0';
        return -1;
    }
    state = std::mbstate_t{};
    source = text;
    std::wcsrtombs(out, &source, capacity, &state);
    out[needed] = '\0';
    return static_cast<long>(needed);
}

// Takes each wchar_t as one whole code point, so surrogates are not paired up. U+20AC falls in the
// three-byte branch and becomes E2 82 AC.
std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    for (wchar_t wide : text) {
        auto code = static_cast<std::uint32_t>(wide);
        // Values with no UTF-8 form become U+FFFD; a negative wchar_t turns into a huge unsigned
        // number and ends here too.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

std::size_t Utf8ToWide(std::string_view bytes, wchar_t* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    std::size_t stored = 0;
    std::size_t at = 0;
    while (at < bytes.size() && stored + 1 < capacity) {
        auto lead = static_cast<unsigned char>(bytes[at]);
        // The high bits of the lead byte give the sequence length: 0xC3 >> 5 is 6, so 2 bytes.
        // Length 0 marks a byte that cannot start a sequence, such as a stray 0x80.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        std::uint32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        // A sequence cut off by the end of the input is refused here, before its missing bytes
        // would be read.
        bool valid = length != 0 && at + length <= bytes.size();
        for (std::size_t i = 1; valid && i < length; ++i) {
            auto next = static_cast<unsigned char>(bytes[at + i]);
            if ((next & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 AF decodes to 0x2F, below the 0x80 that a two-byte form must reach, so it is refused.
        if (valid && (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF))
            valid = false;
        if (!valid) {
            out[stored++] = static_cast<wchar_t>(lead);  // Latin-1, as everywhere else
            // Only the lead byte is used up, since a valid character may start at the very next
            // one; C0 AF thus gives two characters, U+00C0 and U+00AF.
            at += 1;
            continue;
        }
        out[stored++] = static_cast<wchar_t>(code);
        at += length;
    }
    out[stored] = L'\0';
    return stored;
}

std::wstring Utf8ToWide(std::string_view bytes) {
    // A byte never makes more than one character.
    std::vector<wchar_t> buffer(bytes.size() + 1);
    return std::wstring(buffer.data(), Utf8ToWide(bytes, buffer.data(), buffer.size()));
}

namespace {

// Rewrites %s / %c (wide on the original platform) to %ls / %lc for glibc.
std::wstring PlatformFormat(const wchar_t* format) {
    // Copies the format and adds an l only where a bare s or c ends a specification: %-5s becomes
    // %-5ls, while %hs and %ls stay as they are.
    std::wstring out;
    for (const wchar_t* at = format; *at; ++at) {
        out += *at;
        if (*at != L'%') continue;
        ++at;
        // The pair is copied whole, so that in %%s the s stays plain text.
        if (*at == L'%') {
            out += *at;
            continue;
        }
        while (*at && std::wcschr(L"-+ #0123456789.*", *at)) out += *at++;
        bool hasLengthModifier = false;
        // wcschr also finds the terminator of its set, so without the *at test the scan would run
        // past the end of the format.
        while (*at && std::wcschr(L"hlLqjzt", *at)) {
            hasLengthModifier = true;
            out += *at++;
        }
        // The format ended inside a specification; going on would step over its terminator.
        if (!*at) break;
        if ((*at == L's' || *at == L'c') && !hasLengthModifier) out += L'l';
        out += *at;
    }
    return out;
}

}  // namespace

int FormatWideV(wchar_t* out, std::size_t capacity, const wchar_t* format, va_list arguments) {
    if (!out || capacity == 0) return -1;
    std::wstring converted = PlatformFormat(format ? format : L"");
    int written = std::vswprintf(out, capacity, converted.c_str(), arguments);
    // On failure the last place is terminated by hand, so out can be read as a string even when
    // the result was cut.
    if (written < 0) out[capacity - 1] = L'\0';
    return written;
}

int FormatWide(wchar_t* out, std::size_t capacity, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = FormatWideV(out, capacity, format, arguments);
    va_end(arguments);
    return written;
}

namespace {

// Shared by the wide and 8-bit forms. Accumulates unsigned, where overflow wraps by definition:
// 4294967297 gives 1. Only one sign is taken, so "+-5" gives 0, as does a null text.
template <typename Char>
LONG ParseLong(const Char* text) {
    if (!text) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    std::uint32_t value = 0;
    while (*text >= '0' && *text <= '9') value = value * 10u + static_cast<std::uint32_t>(*text++ - '0');
    // Negates in unsigned arithmetic: 5 becomes 0xFFFFFFFB, which reads as -5 once cast.
    if (negative) value = 0u - value;
    return static_cast<LONG>(value);
}

}  // namespace

LONG WideToLong(const wchar_t* text) { return ParseLong(text); }
LONG BytesToLong(const char* text) { return ParseLong(text); }

int CompareWideNoCase(const wchar_t* a, const wchar_t* b) {
    for (;; ++a, ++b) {
        wint_t x = std::towlower(static_cast<wint_t>(*a));
        wint_t y = std::towlower(static_cast<wint_t>(*b));
        // A terminator counts as 0, so "ab" sorts before "abc". This return also keeps the loop
        // from passing the end of the shorter text.
        if (x != y) return x < y ? -1 : 1;
        if (*a == L'\0') return 0;
    }
}
