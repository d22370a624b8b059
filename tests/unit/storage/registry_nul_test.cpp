// A text value with a NUL inside is left out of the document (its reader
// takes the default, as for a missing value) and said where; the values
// around it, and kinds in which NUL belongs, are kept.
#include <gtest/gtest.h>

#include <string>

#include "platform/storage/registry.h"
#include "platform/storage/registry_file.h"
#include "platform/storage/registry_keys.h"

TEST(RegistryFile, TextValuesWithANulInsideAreLeftOut) {
    using namespace std::string_literals;
    const std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]\n"
                             "\"Quoted\"=\"CO\0M1:\"\n"s
                             "\"Kept\"=\"COM3:\"\n"
                             "\"Hex\"=hex(1):43,00,00,00,4f,00,00,00\n"
                             "\"Expand\"=hex(2):43,00,00,00,4f,00\n"
                             "\"Ended\"=hex(1):43,00,4f,00,00,00,00,00\n"
                             "\"Multi\"=hex(7):43,00,00,00,4f,00,00,00,00,00\n";
    kvRegistryDocument document;
    std::string error;
    ASSERT_TRUE(ParseRegistryFile(text, document, error)) << error;
    const wchar_t* key = L"HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel";
    for (const wchar_t* gone : {L"Quoted", L"Hex", L"Expand"})
        EXPECT_EQ(FindRegistryValue(document, key, gone), nullptr) << gone;
    for (const wchar_t* kept : {L"Kept", L"Ended", L"Multi"})
        EXPECT_NE(FindRegistryValue(document, key, kept), nullptr) << kept;
    ASSERT_EQ(document.unreadable.size(), 3u);
    EXPECT_EQ(document.unreadable[0], "line 4: \"Quoted\" holds a NUL; left out");
    EXPECT_EQ(document.unreadable[1], "line 6: \"Hex\" holds a NUL; left out");
    const std::string written = WriteRegistryFile(document);
    EXPECT_EQ(written.find('\0'), std::string::npos);
    EXPECT_NE(written.find("\"Kept\"=\"COM3:\""), std::string::npos) << written;
}
