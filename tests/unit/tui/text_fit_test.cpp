/*
 * Runs CutWithEllipsis over a table of texts, widths in cells and a Unicode flag; a failing row is
 * named by its legend.
 */
#include <gtest/gtest.h>

#include "tui/text_fit.h"

TEST(CutWithEllipsis, KeepsTheBoxWidthAndEndsACutTextInAnEllipsis) {
    struct Case {
        const char* legend;
        const wchar_t* text;
        int width;
        bool unicode;
        const wchar_t* expected;
    };
    // At width 21 the plain cut keeps 18 characters and adds three dots. The Unicode cut has room
    // for 20 and the ellipsis, but drops the trailing blank, so 19 + 1 = 20.
    const Case cases[] = {
        {"fits", L"Helgoland", 21, true, L"Helgoland"},
        {"exactly fits", L"Federal Republic of G", 21, true, L"Federal Republic of G"},
        {"one cell for the ellipsis, the blank before it dropped", L"Federal Republic of Germany", 21, true,
         L"Federal Republic of\u2026"},
        {"three cells without UTF-8", L"Federal Republic of Germany", 21, false, L"Federal Republic o..."},
        {"a curly apostrophe is one cell", L"Dolphin\u2019s Nose Vishakhapatnam", 21, true,
         L"Dolphin\u2019s Nose Visha\u2026"},
        {"no room for the ellipsis: cut", L"abcdef", 2, false, L"ab"},
        {"no room at all", L"abc", 0, true, L""},
        {"empty", L"", 5, true, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(CutWithEllipsis(c.text, c.width, c.unicode), c.expected) << c.legend;
}
