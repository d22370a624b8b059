// The registry file under several processes: saves killed midway and saves
// from two processes at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/storage/registry.h"
#include "platform/storage/registry_keys.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/kernel/child_process.h"

namespace {

// Forks real processes that save to one registry.reg and then parses that file directly, so the
// result does not depend on what the registry functions would make of it. In the first test a
// saver is killed at random moments and the file must still hold one complete save. In the second,
// two savers run at once and neither may drop the other's values. The savers report through
// kvCForkedChild, and the parent reads the file after the kill or after both reports.
constexpr const wchar_t* kSubKey = L"\\Software\\Korvex\\Ostrel";
constexpr const wchar_t* kKeyPath = L"HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel";

HKEY OpenKey() {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, 0, nullptr, &key, nullptr);
    return key;
}

// The size is in bytes and takes in the terminator, hence the + 1: "AB" is three units.
LSTATUS SetText(HKEY key, const std::wstring& name, const std::wstring& text) {
    return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

std::wstring StoredText(const kvRegistryDocument& document, const std::wstring& name) {
    const kvRegistryEntry* value = FindRegistryValue(document, kKeyPath, name);
    if (!value || value->type != REG_SZ) return L"<missing>";
    // Reads up to the first NUL, so it relies on the terminator that SetText stores.
    return std::wstring(reinterpret_cast<const wchar_t*>(value->data.data()));
}

}  // namespace

// Each round a child saves a large value over and over and is killed with -9
// at a random moment: the file must always be one whole save or another.
TEST(RegistryProcesses, ASaveKilledMidwayNeverLeavesATornFile) {
    // One prefix for all rounds: each saver starts from whatever the killed one before it left
    // behind.
    TempPrefix prefix;
    constexpr std::size_t kLength = 200000;
    // A fixed seed repeats the same delays on each run, though where they fall within a save still
    // varies.
    std::mt19937 random(12345);
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        kvCForkedChild saver([&](int report) {
            HKEY key = OpenKey();
            // Has no end; the kill is what stops this child. The letter goes from a to z and round
            // again, so one save differs from the next.
            for (wchar_t fill = L'a';; fill = fill == L'z' ? L'a' : fill + 1) {
                SetText(key, L"Big", std::wstring(kLength, fill));
                SetText(key, L"Fill", std::wstring(1, fill));
                // Sent after both values were saved, so the file already holds a whole "Big" when
                // the parent goes on to kill. Reporting earlier could leave nothing to find in the
                // first round.
                if (fill == L'a') Report(report, 'S');
            }
        });
        ASSERT_EQ(saver.ReadReport(), 'S');
        // Not a wait for anything: a random point in the saves to kill at.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        saver.Kill();

        kvRegistryDocument document;
        std::string error;
        ASSERT_TRUE(ParseRegistryFile(ReadFileText(prefix.Path() + "/registry.reg"), document, error)) << error;
        const std::wstring big = StoredText(document, L"Big");
        ASSERT_EQ(big.size(), kLength);
        // A full length and one letter throughout rule out a mixture of two saves.
        EXPECT_EQ(big.find_first_not_of(big[0]), std::wstring::npos) << "one save's value, whole";
        EXPECT_FALSE(std::filesystem::exists(prefix.Path() + "/registry.reg.bad"));
    }
}

TEST(RegistryProcesses, TwoProcessesSavingAtOnceLoseNothing) {
    TempPrefix prefix;
    constexpr int kCount = 60;
    auto saveAll = [](const wchar_t* stem) {
        return [stem](int report) {
            HKEY key = OpenKey();
            // Name and text differ, A3 holding "A21", so a value stored under the wrong name is
            // noticed. Each save must also carry along what the other process has saved meanwhile.
            for (int i = 0; i < kCount; ++i) SetText(key, stem + std::to_wstring(i), stem + std::to_wstring(i * 7));
            Report(report, 'D');
        };
    };
    // Both are started before either is waited for, so that their saves can overlap.
    kvCForkedChild first(saveAll(L"A")), second(saveAll(L"B"));
    ASSERT_EQ(first.ReadReport(std::chrono::seconds(90)), 'D');
    ASSERT_EQ(second.ReadReport(std::chrono::seconds(90)), 'D');

    kvRegistryDocument document;
    std::string error;
    ASSERT_TRUE(ParseRegistryFile(ReadFileText(prefix.Path() + "/registry.reg"), document, error)) << error;
    for (const wchar_t* stem : {L"A", L"B"})
        for (int i = 0; i < kCount; ++i)
            EXPECT_EQ(StoredText(document, stem + std::to_wstring(i)), stem + std::to_wstring(i * 7));
}
