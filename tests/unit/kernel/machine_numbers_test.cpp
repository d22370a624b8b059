// Numbers for machines keep the "C" form under a locale that writes 312,5,
// while text for the user follows it; received numbers that no type holds
// are refused, not wrapped.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "platform/kernel/machine_numbers.h"
#include "platform/kernel/text.h"
#include "tests/support/decimal_comma_locale.h"

namespace {

TEST(MachineNumbers, KeepTheDecimalPointUnderADecimalCommaLocale) {
    DecimalCommaLocale locale;
    if (!locale.Reason().empty()) GTEST_SKIP() << locale.Reason();
    wchar_t wide[64];
    FormatWide(wide, std::size(wide), L"%.1f", 312.5);
    // Also proves that the locale is in force; without that the checks of the "C" form below would
    // pass for the wrong reason.
    EXPECT_STREQ(wide, L"312,5") << "text for the user follows the locale";
    // The sentence separates its fields by commas, so 312,5 would be read as two fields. 312.5
    // fills the width of five exactly and gets no padding.
    FormatWideC(wide, std::size(wide), L"$GPMSK,%5.1lf,M,%d,M,%d", 312.5, 200, 1);
    EXPECT_STREQ(wide, L"$GPMSK,312.5,M,200,M,1");
    char bytes[32];
    FormatBytesC(bytes, sizeof bytes, "%.1f", 298.0);
    EXPECT_STREQ(bytes, "298.0");
    double value = 0.0;
    ASSERT_TRUE(ReadRealField(L"312.5", value));
    EXPECT_DOUBLE_EQ(value, 312.5);
    EXPECT_DOUBLE_EQ(ReadRealC(L"298.5"), 298.5);
    // The locale is still the user's afterwards.
    FormatWide(wide, std::size(wide), L"%.1f", 1.5);
    // The "C" calls must not leave their locale behind for later text.
    EXPECT_STREQ(wide, L"1,5");
}

TEST(MachineNumbers, LongFieldsRefuseDigitsThatOverflow) {
    struct Case {
        const wchar_t* text;
        bool fits;
        LONG value;
    } cases[] = {
        {L"27", true, 27},
        {L"27x", true, 27},
        {L" -5", true, -5},
        {L"", true, 0},
        {L"abc", true, 0},
        {L"2147483647", true, 2147483647},
        {L"-2147483648", true, -2147483647 - 1},
        {L"2147483648", false, 0},
        {L"-2147483649", false, 0},
        {L"99999999999999999999", false, 0},
        {L"00000000000000000000027", true, 27},
    };
    // Reading stops at the first character that is no digit, and text without digits counts as 0.
    // Only a value outside 32 bits is refused: leading zeros do no harm, however many there are.
    for (const Case& c : cases) {
        // No case expects -1, so a value that was never written shows up.
        LONG value = -1;
        EXPECT_EQ(ReadLongField(c.text, value), c.fits) << c.text;
        if (c.fits) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(MachineNumbers, RealFieldsRefuseWhatIsNotAFiniteNumber) {
    struct Case {
        const wchar_t* text;
        bool finite;
        double value;
    } cases[] = {
        {L"313.0", true, 313.0}, {L"298.5kHz", true, 298.5}, {L"", true, 0.0},       {L"x", true, 0.0},
        {L"-5", true, -5.0},     {L"1e-400", true, 0.0},     {L"nan", false, 0.0},   {L"NaN", false, 0.0},
        {L"inf", false, 0.0},    {L"-inf", false, 0.0},      {L"1e999", false, 0.0}, {L"-1e400", false, 0.0},
    };
    // Too small and too large differ: 1e-400 is accepted as zero, while 1e999 would become
    // infinite and is refused like inf and nan.
    for (const Case& c : cases) {
        double value = -1.0;
        EXPECT_EQ(ReadRealField(c.text, value), c.finite) << c.text;
        if (c.finite) {
            // The tolerance leaves room for a tiny nonzero result from 1e-400; for numbers such as
            // 298.5 it is far below the spacing of doubles and amounts to equality.
            EXPECT_NEAR(value, c.value, 1e-300) << c.text;
        }
    }
}

}  // namespace
