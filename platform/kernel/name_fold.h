#pragma once
// Names as people type them: FoldName lowers letter case and drops the marks
// of Latin-1 and Latin Extended-A (ß as ss, ð as d, ø as o, æ as ae, ł as l,
// every other mark dropped), so "goteborg" matches "Göteborg" and "GROSS"
// matches "Groß". Other characters are lowered in the user's locale.
#include <string>
#include <string_view>

std::wstring FoldName(std::wstring_view text);
// Whether text begins with the letter typed, folded alike: a typed "o" finds
// "Øresund", a typed "ö" finds "Oostende".
bool SameFirstFoldedLetter(std::wstring_view text, wchar_t typed);
