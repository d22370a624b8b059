/*
 * Shortens text to a width by counting each wchar_t as one cell, keeping the start and marking the
 * cut.
 */
#include "tui/text_fit.h"

#include <algorithm>

std::wstring CutWithEllipsis(std::wstring_view text, int width, bool unicode) {
    // A negative width would become a huge size_t in the substr below.
    width = std::max(width, 0);
    if (static_cast<int>(text.size()) <= width) return std::wstring(text);
    const std::wstring_view ellipsis = unicode ? L"\u2026" : L"...";
    const int kept = width - static_cast<int>(ellipsis.size());
    // No room for text plus ellipsis: "abcdef" at width 3 with "..." gives plain "abc".
    if (kept <= 0) return std::wstring(text.substr(0, static_cast<std::size_t>(width)));
    std::wstring_view start = text.substr(0, static_cast<std::size_t>(kept));
    while (!start.empty() && start.back() == L' ') start.remove_suffix(1);
    // Can be shorter than width: "ab cdef" at 4 with "…" gives "ab…".
    return std::wstring(start) + std::wstring(ellipsis);
}
