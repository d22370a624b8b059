// The registry file format on its own: text in, structure out, and back.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/storage/registry.h"
#include "platform/storage/registry_keys.h"

namespace {

constexpr const wchar_t* kKey = L"HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel";

// Gives the string without its terminator, or a marker in angle brackets, so that a missing entry,
// a wrong type or a lost terminator shows up in the failed comparison instead of crashing the
// test.
std::wstring Text(const kvRegistryEntry* entry) {
    if (!entry || entry->type != REG_SZ) return L"<not a string>";
    // The entry holds whole wchar_t units, not the two-byte units of the file: L"AB" is three
    // units with its NUL, so 12 bytes where wchar_t has four. The bytes are copied because a byte
    // vector promises no alignment for wchar_t.
    std::wstring units(entry->data.size() / sizeof(wchar_t), L'\0');
    std::memcpy(units.data(), entry->data.data(), units.size() * sizeof(wchar_t));
    if (units.empty() || units.back() != L'\0') return L"<no terminator>";
    units.pop_back();
    return units;
}

DWORD Number(const kvRegistryEntry* entry) {
    // Stays in place when the entry is missing, of another type or not exactly four bytes long.
    DWORD value = 0xDEADBEEF;
    if (entry && entry->type == REG_DWORD && entry->data.size() == sizeof value)
        std::memcpy(&value, entry->data.data(), sizeof value);
    return value;
}

kvRegistryDocument Parsed(const std::string& text) {
    kvRegistryDocument document;
    std::string error;
    // Does not end the test on a refusal: the caller goes on with whatever the document then
    // holds, and the error is printed with the text.
    EXPECT_TRUE(ParseRegistryFile(text, document, error)) << error << "\n" << text;
    return document;
}

const std::string kHeader = "Windows Registry Editor Version 5.00\n";

}  // namespace

TEST(RegistryFile, RejectsWhatIsNotARegistryFile) {
    const struct {
        const char* legend;
        std::string text;
        const char* line;
    } cases[] = {
        {"no header", "[HKEY_LOCAL_MACHINE\\A]\n", "line 1"},
        {"old header", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n", "line 1"},
        {"zero bytes of a crashed disk", std::string(16, '\0'), "line 1"},
        {"value before any key", kHeader + "\"A\"=\"b\"\n", "line 2"},
        {"quote not closed", kHeader + "[K]\n\"A\"=\"b\n", "line 3"},
        {"unknown escape", kHeader + "[K]\n\"A\"=\"b\\n\"\n", "line 3"},
        {"text after the string", kHeader + "[K]\n\"A\"=\"b\" c\n", "line 3"},
        {"dword of nine digits", kHeader + "[K]\n\"A\"=dword:000000001\n", "line 3"},
        {"dword not hex", kHeader + "[K]\n\"A\"=dword:0000000g\n", "line 3"},
        {"hex byte not hex", kHeader + "[K]\n\"A\"=hex:01,2g\n", "line 3"},
        {"unknown data", kHeader + "[K]\n\"A\"=text\n", "line 3"},
        {"no equals sign", kHeader + "[K]\n\"A\" \"b\"\n", "line 3"},
        {"key not closed", kHeader + "\n[HKEY_LOCAL_MACHINE\\A\n", "line 3"},
        {"stray line", kHeader + "[K]\nTuneMode=2\n", "line 3"},
    };
    for (const auto& c : cases) {
        kvRegistryDocument document;
        std::string error;
        // A fresh document for each case, so nothing parsed from one text can influence the next.
        EXPECT_FALSE(ParseRegistryFile(c.text, document, error)) << c.legend;
        EXPECT_NE(error.find(c.line), std::string::npos) << c.legend << ": " << error;
    }
}

TEST(RegistryFile, ReadsTheValuesOfEachForm) {
    const struct {
        const char* legend;
        // May span two lines of the file: a backslash at the end of a hex line carries the bytes
        // on, so "01,02,\" followed by "  03" gives three bytes.
        std::string line;
        DWORD type;
        std::vector<BYTE> data;  // for kinds other than REG_SZ and REG_DWORD
        // Expected without a terminator. The hex(1) case has six bytes, which are three UTF-16
        // units, A, B and NUL, and must therefore read as "AB".
        std::wstring text;
        DWORD number;
    } cases[] = {
        {"string", "\"V\"=\"COM4:\"", REG_SZ, {}, L"COM4:", 0},
        {"escapes", "\"V\"=\"C:\\\\dir \\\"q\\\"\"", REG_SZ, {}, L"C:\\dir \"q\"", 0},
        {"UTF-8", "\"V\"=\"Saint-Cl\xC3\xA9ment\"", REG_SZ, {}, L"Saint-Cl\u00e9ment", 0},
        {"empty string", "\"V\"=\"\"", REG_SZ, {}, L"", 0},
        {"dword", "\"V\"=dword:00000002", REG_DWORD, {}, L"", 2},
        {"dword upper case", "\"V\"=DWORD:DEADbeef", REG_DWORD, {}, L"", 0xDEADBEEF},
        {"string in UTF-16 hex", "\"V\"=hex(1):41,00,42,00,00,00", REG_SZ, {}, L"AB", 0},
        {"binary over two lines", "\"V\"=hex:01,02,\\\n  03", REG_BINARY, {1, 2, 3}, L"", 0},
        {"other kind", "\"V\"=hex(b):ff", 0xB, {0xFF}, L"", 0},
        {"spaces around =", "\"V\" = \"x\"", REG_SZ, {}, L"x", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        kvRegistryDocument document = Parsed(kHeader + "\n[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]\n" + c.line + "\n");
        const kvRegistryEntry* value = FindRegistryValue(document, kKey, L"V");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, c.type);
        // The type picks which expectation counts; the columns for the other kinds are just
        // fillers in the table.
        if (c.type == REG_SZ) {
            EXPECT_EQ(Text(value), c.text);
        } else if (c.type == REG_DWORD) {
            EXPECT_EQ(Number(value), c.number);
        } else {
            EXPECT_EQ(value->data, c.data);
        }
    }
}

TEST(RegistryFile, NamesMatchWithoutCaseAndTheLastOneCounts) {
    // Has a byte order mark, CR LF line ends and the same key twice in different case. Both
    // sections must land in one key, where the second "tunemode" replaces the first value, 1, with
    // 2.
    kvRegistryDocument document = Parsed(
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]\r\n\"TuneMode\"=dword:00000001\r\n@=\"default\"\r\n"
        "[hkey_local_machine\\SOFTWARE\\korvex\\ostrel]\r\n\"tunemode\"=dword:00000002\r\n");
    // A backslash before or after the path makes no difference to the lookup, and neither does
    // case.
    EXPECT_EQ(Number(FindRegistryValue(document, L"\\HKEY_LOCAL_MACHINE\\software\\Korvex\\Ostrel\\", L"TUNEMODE")), 2u);
    // The "@" line is the key's default value and is found under the empty name. It comes from the
    // first section, so the second one added to the key and did not replace it.
    EXPECT_EQ(Text(FindRegistryValue(document, kKey, L"")), L"default");
    EXPECT_EQ(FindRegistryValue(document, kKey, L"Other"), nullptr);
    // Two backslashes in a row count as one separator.
    EXPECT_TRUE(HasRegistryKey(document, L"HKEY_LOCAL_MACHINE\\Software\\\\Korvex\\Ostrel"));
    // A parent that appears just as part of a longer path is not a key of the document.
    EXPECT_FALSE(HasRegistryKey(document, L"HKEY_LOCAL_MACHINE\\Software\\Korvex"));
}

// What the program does not change is written back exactly as it was read.
TEST(RegistryFile, KeepsWhatItDoesNotChange) {
    // Holds forms the writer would not choose for a new value, such as "DWORD:2" with one digit,
    // besides comments, a deletion and a continued line. A writer that rebuilt lines from the
    // parsed values would fail the first comparison.
    const std::string original = kHeader +
                                 "; kept comment\n"
                                 "\n[HKEY_CURRENT_USER\\Other]\n"
                                 "\"Blob\"=hex:01,02,\\\n  03\n"
                                 "\"Gone\"=-\n"
                                 "\n[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]\n"
                                 "\"BeaconToDevicePort\"=\"COM4:\"\n"
                                 "; between values\n"
                                 "\"Mixed\"=hex(2):25,00,41,00,25,00,00,00\n"
                                 "\"TuneMode\"=DWORD:2\n";
    kvRegistryDocument document = Parsed(original);
    EXPECT_EQ(WriteRegistryFile(document), original);

    DWORD one = 1;
    // The name is given in lower case, but the line must keep the "TuneMode" it was read with; the
    // data alone takes the writer's own form, eight digits after a small "dword:".
    SetRegistryValue(document, kKey, L"tunemode", REG_DWORD,
                     std::vector<BYTE>(reinterpret_cast<BYTE*>(&one), reinterpret_cast<BYTE*>(&one) + sizeof one));
    std::string expected = original;
    expected.replace(expected.find("\"TuneMode\"=DWORD:2"), std::strlen("\"TuneMode\"=DWORD:2"),
                     "\"TuneMode\"=dword:00000001");
    EXPECT_EQ(WriteRegistryFile(document), expected) << "only the changed line is new";
}

TEST(RegistryFile, WritesEveryTextSoItReadsBackTheSame) {
    // Characters that could break a quoted line: backslash, quote, line feed and carriage return;
    // then one beyond the 16-bit range, which takes two units in UTF-16, and the empty text.
    const std::wstring texts[] = {L"COM4:", L"back\\slash \"quoted\"", L"two\nlines", L"carriage\rreturn",
                                  L"\U0001F6F0 \u00e9", L""};
    kvRegistryDocument document;
    AddRegistryKey(document, kKey);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        // The terminator is part of a string's data. Without it Text would give "<no terminator>"
        // for the value read back.
        std::wstring withEnd = texts[i] + L'\0';
        std::vector<BYTE> data(withEnd.size() * sizeof(wchar_t));
        std::memcpy(data.data(), withEnd.data(), data.size());
        SetRegistryValue(document, kKey, L"V" + std::to_wstring(i), REG_SZ, data);
    }
    const std::string written = WriteRegistryFile(document);
    // Pins the spelling on disk too, which a round trip alone would not: each backslash and each
    // quote gets a backslash before it.
    EXPECT_NE(written.find("\"V1\"=\"back\\\\slash \\\"quoted\\\"\""), std::string::npos) << written;
    kvRegistryDocument reread = Parsed(written);
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(Text(FindRegistryValue(reread, kKey, L"V" + std::to_wstring(i))), texts[i]) << i;
}
