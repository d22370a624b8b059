// The "C" form through a per-thread locale (uselocale), so the program's
// own locale, which the screen needs, stays as it is for every other thread.
#include "platform/kernel/machine_numbers.h"

#include <locale.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <limits>

#include "platform/kernel/text.h"

namespace {

locale_t ClassicLocale() {
    static const locale_t classic = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

// The "C" form on this thread until the scope ends. Without the locale (no
// memory at start) uselocale(0) changes nothing, and the "C" form is what a
// program that never set its locale has anyway.
class kvCClassicNumbers {
public:
    kvCClassicNumbers() : previous(::uselocale(ClassicLocale())) {}
    ~kvCClassicNumbers() { ::uselocale(previous); }
    kvCClassicNumbers(const kvCClassicNumbers&) = delete;
    kvCClassicNumbers& operator=(const kvCClassicNumbers&) = delete;

private:
    locale_t previous;
};

bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

}  // namespace

int FormatWideCV(wchar_t* out, std::size_t capacity, const wchar_t* format, va_list arguments) {
    kvCClassicNumbers classic;
    return FormatWideV(out, capacity, format, arguments);
}

int FormatWideC(wchar_t* out, std::size_t capacity, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int written = FormatWideCV(out, capacity, format, arguments);
    va_end(arguments);
    return written;
}

int FormatBytesC(char* out, std::size_t capacity, const char* format, ...) {
    kvCClassicNumbers classic;
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(out, capacity, format, arguments);
    va_end(arguments);
    return written;
}

bool ReadLongField(const wchar_t* text, LONG& value) {
    value = 0;
    if (!text) return true;
    while (IsBlank(*text)) ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
    // Counted toward the negative end, which holds one more than the positive.
    long long magnitude = 0;
    constexpr long long kMost = static_cast<long long>(std::numeric_limits<LONG>::max()) + 1;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        magnitude = magnitude * 10 + (*text - L'0');
        if (magnitude > kMost) return false;
    }
    if (!negative && magnitude == kMost) return false;
    value = static_cast<LONG>(negative ? -magnitude : magnitude);
    return true;
}

bool ReadRealField(const wchar_t* text, double& value) {
    value = 0.0;
    if (!text) return true;
    kvCClassicNumbers classic;
    wchar_t* end = nullptr;
    const double read = std::wcstod(text, &end);
    if (end == text) return true;  // no number: 0.0, as the scan gives
    // An underflow is a finite number near 0; an overflow is HUGE_VAL.
    if (!std::isfinite(read)) return false;
    value = read;
    return true;
}

double ReadRealC(const wchar_t* text) {
    kvCClassicNumbers classic;
    double value = 0.0;
    if (!text || std::swscanf(text, L"%lf", &value) != 1) return 0.0;
    return value;
}
