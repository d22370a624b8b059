// Folding of names for matching what people type: letter case and the marks
// of Latin-1 and Latin Extended-A ignored.
#include "platform/kernel/name_fold.h"

#include <cwctype>
#include <iterator>

namespace {

constexpr wchar_t kFirstFolded = 0x00C0;
// What U+00C0 to U+017F fold to: the base letter in lower case (ß as ss,
// ð as d, ø as o, æ as ae, ł as l); × and ÷ stay, Þ becomes þ.
constexpr const wchar_t* kLatinFolds[] = {
    L"a", L"a", L"a", L"a", L"a", L"a", L"ae", L"c", L"e", L"e", L"e", L"e", L"i", L"i", L"i", L"i",  // U+00C0
    L"d", L"n", L"o", L"o", L"o", L"o", L"o", L"\u00d7", L"o", L"u", L"u", L"u", L"u", L"y", L"\u00fe", L"ss",  // U+00D0
    L"a", L"a", L"a", L"a", L"a", L"a", L"ae", L"c", L"e", L"e", L"e", L"e", L"i", L"i", L"i", L"i",  // U+00E0
    L"d", L"n", L"o", L"o", L"o", L"o", L"o", L"\u00f7", L"o", L"u", L"u", L"u", L"u", L"y", L"\u00fe", L"y",  // U+00F0
    L"a", L"a", L"a", L"a", L"a", L"a", L"c", L"c", L"c", L"c", L"c", L"c", L"c", L"c", L"d", L"d",  // U+0100
    L"d", L"d", L"e", L"e", L"e", L"e", L"e", L"e", L"e", L"e", L"e", L"e", L"g", L"g", L"g", L"g",  // U+0110
    L"g", L"g", L"g", L"g", L"h", L"h", L"h", L"h", L"i", L"i", L"i", L"i", L"i", L"i", L"i", L"i",  // U+0120
    L"i", L"i", L"ij", L"ij", L"j", L"j", L"k", L"k", L"k", L"l", L"l", L"l", L"l", L"l", L"l", L"l",  // U+0130
    L"l", L"l", L"l", L"n", L"n", L"n", L"n", L"n", L"n", L"n", L"n", L"n", L"o", L"o", L"o", L"o",  // U+0140
    L"o", L"o", L"oe", L"oe", L"r", L"r", L"r", L"r", L"r", L"r", L"s", L"s", L"s", L"s", L"s", L"s",  // U+0150
    L"s", L"s", L"t", L"t", L"t", L"t", L"t", L"t", L"u", L"u", L"u", L"u", L"u", L"u", L"u", L"u",  // U+0160
    L"u", L"u", L"u", L"u", L"w", L"w", L"y", L"y", L"y", L"z", L"z", L"z", L"z", L"z", L"z", L"s",  // U+0170
};

}  // namespace

std::wstring FoldName(std::wstring_view text) {
    std::wstring folded;
    folded.reserve(text.size());
    for (const wchar_t c : text) {
        const auto index = static_cast<std::size_t>(c) - static_cast<std::size_t>(kFirstFolded);
        if (c >= kFirstFolded && index < std::size(kLatinFolds)) {
            folded += kLatinFolds[index];
        } else if (c < 0x80) {
            folded += (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
        } else {
            folded += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        }
    }
    return folded;
}

bool SameFirstFoldedLetter(std::wstring_view text, wchar_t typed) {
    if (text.empty()) return false;
    const std::wstring item = FoldName(text.substr(0, 1));
    const std::wstring key = FoldName(std::wstring_view(&typed, 1));
    return !key.empty() && item.front() == key.front();
}
