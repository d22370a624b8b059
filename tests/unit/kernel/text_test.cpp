/*
 * Checks wide text formatting, number parsing and decoding, and the mapping of port names and
 * device paths to host paths, against literal results. The mapping tests need a temporary prefix
 * first, since the expected paths are built from it.
 */
#include <gtest/gtest.h>

#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"
#include "tests/support/temp_prefix.h"

TEST(Text, FormatWideTreatsPercentSAsWideText) {
    wchar_t out[64];
    FormatWide(out, std::size(out), L"Able to open port for %s.", L"reading");
    EXPECT_STREQ(out, L"Able to open port for reading.");
    // A width of five pads 99.5 with one leading space.
    FormatWide(out, std::size(out), L"$GPMSK,%5.1lf,M,%d,M,%d", 99.5, 100, 1);
    EXPECT_STREQ(out, L"$GPMSK, 99.5,M,100,M,1");
}

TEST(Text, LongConversionFollowsWtol) {
    struct Case { const wchar_t* text; LONG value; } cases[] = {
        {L"12abc", 12}, {L"abc", 0}, {L" 27", 27}, {L"-5", -5}, {L"", 0}, {L"4294967297", 1},
    };
    // 4294967297 is 2^32 + 1, so it wraps to 1.
    for (const auto& c : cases) EXPECT_EQ(WideToLong(c.text), c.value) << c.text;
}

TEST(Text, BytesThatDoNotConvertBecomeLatin1) {
    InitTextLocale();
    // Split in two because \xffB would be read as one hex escape.
    const char bytes[] = "A\xff" "B";
    wchar_t out[8];
    ASSERT_EQ(MultiByteToWide(bytes, 3, out, std::size(out)), 3u);
    EXPECT_EQ(out[1], L'\xff');
    EXPECT_EQ(out[2], L'B');
}

TEST(Prefix, PortNamesMapOnlyComN) {
    TempPrefix prefix;
    EXPECT_EQ(PortNameToHost(L"com4:"), prefix.Path() + "/dosdevices/com4");
    for (const wchar_t* bad : {L"COM4", L"COM0:", L"LPT1:", L"COM10:", L"", L"COM4:x"})
        EXPECT_EQ(PortNameToHost(bad), "") << bad;
    EXPECT_EQ(DevicePathToHost(L"\\MyDevice\\a.csv"), prefix.Path() + "/MyDevice/a.csv");
    // The second .. would climb above the prefix.
    EXPECT_EQ(DevicePathToHost(L"\\MyDevice\\..\\..\\etc"), "");
}

TEST(Text, Utf8DecodingRefusesWhatIsNotUtf8) {
    struct Case { const char* legend; std::string bytes; std::wstring text; } cases[] = {
        {"two-byte form", "\xc3\xa9", L"\u00e9"},
        {"overlong newline", "\xc0\x8a", L"\u00c0\u008a"},
        {"surrogate", "\xed\xa0\x80", L"\u00ed\u00a0\u0080"},
        {"cut short", "\xe2\x82", L"\u00e2\u0082"},
    };
    // Decoded leniently, the overlong c0 8a would become 0x0A, a newline.
    for (const auto& c : cases) EXPECT_EQ(Utf8ToWide(c.bytes), c.text) << c.legend;
    EXPECT_EQ(WideToUtf8(L"\u00e9"), "\xc3\xa9");
}
