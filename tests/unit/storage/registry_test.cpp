// The registry calls over a real registry.reg in a temporary prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/storage/registry.h"
#include "tests/support/temp_prefix.h"

namespace {

// Drives the registry calls against a store kept as text in registry.reg, and checks both what the
// calls return and what the file then holds. Each test makes its TempPrefix first, because the
// keys opened after it work on that prefix's file. kvKey opens or creates a key, SetText and
// SetNumber write through it, GetText reads back, and RegistryText fetches the file for
// comparison. Tests that start from a prepared file write it before they open a key.
constexpr const wchar_t* kSubKey = L"\\Software\\Korvex\\Ostrel";

// An open key, closed at the end of the scope.
struct kvKey {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Must stay the last member. Its initialiser makes the call that fills key and disposition,
    // and members are initialised in declaration order, so declared first it would have its
    // results overwritten by their nullptr and 0.
    LSTATUS status;
    explicit kvKey(const wchar_t* subKey = kSubKey)
        : status(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, 0, nullptr, &key,
                                 &disposition)) {}
    ~kvKey() {
        if (key) RegCloseKey(key);
    }
    operator HKEY() const { return key; }
};

LSTATUS SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
    // The size is in bytes and counts the terminating null: "COM4:" is stored as (5 + 1) *
    // sizeof(wchar_t) bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

LSTATUS SetNumber(HKEY key, const wchar_t* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::wstring GetText(HKEY key, const wchar_t* name) {
    wchar_t buffer[256] = L"<unset>";
    // The size goes in as bytes, not characters. Each way of failing returns its own marker text,
    // so a failed comparison shows whether the call failed or the type was wrong.
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return L"<failed>";
    return type == REG_SZ ? buffer : L"<not a string>";
}

std::string RegistryText(const TempPrefix& prefix) { return ReadFileText(prefix.Path() + "/registry.reg"); }

// The whole file for a key without values. The key path stands here without the leading backslash
// that kSubKey has.
const std::string kEmptyKeyFile =
    "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]\n";

}  // namespace

TEST(Registry, FirstCreateWritesTheEmptyKey) {
    TempPrefix prefix;
    {
        kvKey key;
        ASSERT_EQ(key.status, ERROR_SUCCESS);
        EXPECT_EQ(key.disposition, REG_CREATED_NEW_KEY);
        EXPECT_EQ(RegistryText(prefix), kEmptyKeyFile) << "written at once, before any value";
    }
    kvKey again(L"software\\KORVEX\\Ostrel");
    EXPECT_EQ(again.disposition, REG_OPENED_EXISTING_KEY) << "the same key, whatever the case or leading backslash";
    // Opening by another spelling must not rewrite the key's name in the file.
    EXPECT_EQ(RegistryText(prefix), kEmptyKeyFile);
}

TEST(Registry, StringsAndNumbersComeBackAsStored) {
    TempPrefix prefix;
    {
        kvKey key;
        ASSERT_EQ(SetText(key, L"BeaconToDevicePort", L"COM4:"), ERROR_SUCCESS);
        ASSERT_EQ(SetNumber(key, L"TuneMode", 2), ERROR_SUCCESS);
        // The quotes would end the string early if they were written unescaped, and the accented
        // letter is outside ASCII; the read further down checks that both survive.
        ASSERT_EQ(SetText(key, L"Beacon", L"Saint-Cl\u00e9ment \"Nord\""), ERROR_SUCCESS);
    }
    const std::string text = RegistryText(prefix);
    EXPECT_NE(text.find("\"BeaconToDevicePort\"=\"COM4:\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"TuneMode\"=dword:00000002\n"), std::string::npos) << text;

    kvKey key(L"Software\\Korvex\\Ostrel");
    // Value names are matched without regard to case, here and for TUNEMODE below.
    EXPECT_EQ(GetText(key, L"beacontodeviceport"), L"COM4:");
    EXPECT_EQ(GetText(key, L"Beacon"), L"Saint-Cl\u00e9ment \"Nord\"");
    DWORD number = 0, size = sizeof number, type = 0;
    ASSERT_EQ(RegQueryValueExW(key, L"TUNEMODE", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(number, 2u);
    EXPECT_EQ(size, sizeof number);

    // The search is case-sensitive, so it would find a second entry written under the new
    // spelling; the entry has to stay "TuneMode".
    ASSERT_EQ(SetNumber(key, L"tunemode", 0), ERROR_SUCCESS);
    EXPECT_EQ(RegistryText(prefix).find("\"tunemode\""), std::string::npos) << "a set replaces, keeping the name";
}

TEST(Registry, SmallBuffersAndMissingValues) {
    TempPrefix prefix;
    kvKey key;
    SetText(key, L"Region", L"Europe");
    // "Europe" has 6 letters, and the terminating null counts too.
    const DWORD needed = (6 + 1) * sizeof(wchar_t);

    // A DWORD is too small for the 7 characters, so the call fails but still reports the size it
    // needs.
    DWORD number = 0, size = sizeof number;
    EXPECT_EQ(RegQueryValueExW(key, L"Region", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, needed);
    size = 0;
    EXPECT_EQ(RegQueryValueExW(key, L"Region", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, needed) << "the size alone";

    // The calls before left the needed size in here; it has to describe the real buffer again
    // before the next call.
    size = sizeof number;
    EXPECT_EQ(RegQueryValueExW(key, L"Country", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(0x1234), L"Region", nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetText(key, L"two\nlines", L"x"), ERROR_INVALID_PARAMETER) << "a name the file cannot hold";
}

TEST(Registry, KeysAndValuesItDoesNotKnowAreKept) {
    TempPrefix prefix;
    // Holds what these tests never write themselves: a foreign key, hex data continued over two
    // lines, a comment and a hex(7) value.
    const std::string foreign =
        "Windows Registry Editor Version 5.00\n"
        "\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n"
        "\"Blob\"=hex:de,ad,\\\n  be,ef\n"
        "\n[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]\n"
        "; set by hand\n"
        "\"Unknown\"=hex(7):41,00,00,00,00,00\n";
    WriteFileText(prefix.Path() + "/registry.reg", foreign);
    {
        kvKey key;
        EXPECT_EQ(key.disposition, REG_OPENED_EXISTING_KEY);
        SetNumber(key, L"TuneMode", 1);
    }
    // The file must match byte for byte with one line added. That line comes at the very end
    // because the Ostrel key is the last section.
    EXPECT_EQ(RegistryText(prefix), foreign + "\"TuneMode\"=dword:00000001\n");
}

TEST(Registry, AFileThatDoesNotParseIsKeptAsideAndDefaultsApply) {
    TempPrefix prefix;
    const std::string path = prefix.Path() + "/registry.reg";
    const std::string broken = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]\n"
                               "\"TuneMode\"=dword:2x\n";
    WriteFileText(path, broken);
    {
        kvKey key;
        ASSERT_EQ(key.status, ERROR_SUCCESS);
        EXPECT_EQ(key.disposition, REG_CREATED_NEW_KEY) << "the store starts empty";
        DWORD number = 0, size = sizeof number;
        EXPECT_EQ(RegQueryValueExW(key, L"TuneMode", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size),
                  ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(ReadFileText(path + ".bad"), broken) << "nothing of it is lost";
    EXPECT_EQ(RegistryText(prefix), kEmptyKeyFile);
    const std::string log = prefix.DebugLog();
    EXPECT_NE(log.find("[DGPS] registry: "), std::string::npos) << log;
    EXPECT_NE(log.find("line 4"), std::string::npos) << log;
    EXPECT_NE(log.find("registry.reg.bad"), std::string::npos) << log;

    // The second unreadable file meets a .bad that is already there, so it has to go to .bad.1.
    WriteFileText(path, "garbage\n");
    kvKey again;
    EXPECT_EQ(ReadFileText(path + ".bad"), broken) << "an earlier kept file is not overwritten";
    EXPECT_EQ(ReadFileText(path + ".bad.1"), "garbage\n");
}
