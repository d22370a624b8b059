// Names folded as people type them: case and the marks of Latin-1 and Latin
// Extended-A ignored.
#include <gtest/gtest.h>

#include "platform/kernel/name_fold.h"
#include "platform/kernel/text.h"

TEST(NameFold, CaseAndMarksFoldToWhatPeopleType) {
    const struct {
        const wchar_t* name;
        const wchar_t* folded;
    } cases[] = {
        {L"G\u00f6teborg", L"goteborg"},
        {L"Gro\u00df Mohrdorf", L"gross mohrdorf"},
        {L"S\u00e3o Marcos", L"sao marcos"},
        {L"Skar\u00f0sfjara", L"skardsfjara"},
        {L"Vard\u00f8", L"vardo"},
        {L"F\u00e6rder", L"faerder"},
        {L"\u0141eba", L"leba"},
        {L"Obr\u030c\u00ed\u0161tv\u00ed", L"obr\u030cistvi"},  // a combining mark is no Latin-1 letter: kept
        {L"Ob\u0159\u00ed\u0161tv\u00ed", L"obristvi"},
        {L"Klaip\u0117da", L"klaipeda"},
        {L"\u00c6R\u00d8", L"aero"},
        {L"\u0152uvre \u0132ssel", L"oeuvre ijssel"},
        {L"\u00d7\u00f7", L"\u00d7\u00f7"},  // signs, not letters
        {L"\u00de\u00fe", L"\u00fe\u00fe"},
        {L"Gro\u03b2", L"gro\u03b2"},  // a Greek beta is not ß
        {L"HELGOLAND 298.5", L"helgoland 298.5"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(FoldName(c.name), c.folded) << WideToUtf8(c.name);
}

TEST(NameFold, EveryLatinLetterFoldsToAsciiAndFoldingTwiceChangesNothing) {
    // From the first accented capital of Latin-1 to the last letter of Latin Extended-A, both
    // included.
    for (wchar_t c = 0xC0; c <= 0x17F; ++c) {
        // The multiplication and division signs stay as they are, and both cases of thorn fold to
        // the small thorn, so none of the four becomes ASCII.
        if (c == 0xD7 || c == 0xF7 || c == 0xDE || c == 0xFE) continue;
        const std::wstring folded = FoldName(std::wstring(1, c));
        ASSERT_FALSE(folded.empty());
        for (wchar_t letter : folded) EXPECT_TRUE(letter >= L'a' && letter <= L'z') << std::hex << int(c);
        // Folding a folded name again must be harmless, so callers need not know whether it was
        // done.
        EXPECT_EQ(FoldName(folded), folded);
    }
}

TEST(NameFold, TypedLetterMatchesTheFoldedFirstLetter) {
    EXPECT_TRUE(SameFirstFoldedLetter(L"\u00d8resund", L'o'));
    EXPECT_TRUE(SameFirstFoldedLetter(L"Oostende", L'\u00d6'));
    EXPECT_TRUE(SameFirstFoldedLetter(L"Aero", L'\u00e6'));
    EXPECT_FALSE(SameFirstFoldedLetter(L"Egypt", L'g'));
    // An empty name has no first letter and matches nothing.
    EXPECT_FALSE(SameFirstFoldedLetter(L"", L'a'));
}
