#pragma once
// Fitting a text into a box that cannot grow: a drop-down list's closed box,
// or an open list wider than the screen. Static texts are never cut; they
// wrap (WrapText in screen_layout.h).
#include <string>
#include <string_view>

// text when it fits in width cells; otherwise its start with an ellipsis
// in the last cell ("…"), or in the last three ("...") where the terminal
// cannot show "…". Blanks before the ellipsis are dropped.
std::wstring CutWithEllipsis(std::wstring_view text, int width, bool unicode);
