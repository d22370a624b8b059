// The terminal program killed with -9 at random moments after OK: the saved
// settings are always the nine values from before or the nine from after,
// never a mix.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_in_pty.h"
#include "tests/support/temp_prefix.h"

namespace {

constexpr int kRounds = 200;
constexpr char kF10[] = "\x1b[21~";

struct SettingsLine {
    const char* name;
    std::string before;  // as the test stores it
    std::string after;   // as a save writes it
};

// Each value before differs from what the save writes: the stored station
// has bits above the low 16 (saved without them), its frequency is written
// in upper-case hex and its rate has bits above the low 8 (the station is
// found only at its frequency and rate), the site's texts are replaced by
// the catalogue's, both port names are too long to read (so both ports save
// as "COM1:"), and "TuneMode" is a text, read as 0.
std::vector<SettingsLine> Lines() {
    return {
        {"SID", "dword:000101eb", "dword:000001eb"},
        {"Frequency", "dword:00007A44", "dword:00007a44"},
        {"MSK", "dword:00000164", "dword:00000064"},
        {"Region", "\"Old region\"", "\"Europe\""},
        {"Country", "\"Old country\"", "\"Germany\""},
        {"Beacon", "\"Old beacon\"", "\"Helgoland\""},
        {"BeaconToDevicePort", "\"" + std::string(300, 'Y') + "\"", "\"COM1:\""},
        {"DeviceToBeaconPort", "\"" + std::string(300, 'X') + "\"", "\"COM1:\""},
        {"TuneMode", "\"2\"", "dword:00000000"},
    };
}

std::string StoredText(const std::vector<SettingsLine>& lines) {
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"Kept\"=\"yes\"\n"
                       "\n[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]\n";
    for (const SettingsLine& line : lines) text += "\"" + std::string(line.name) + "\"=" + line.before + "\n";
    return text;
}

// The value of name as the file holds it ("dword:00000001"), or "" when absent.
std::string ValueIn(const std::string& text, const char* name) {
    const std::string start = "\n\"" + std::string(name) + "\"=";
    std::size_t at = text.find(start);
    if (at == std::string::npos) return "";
    at += start.size();
    return text.substr(at, text.find('\n', at) - at);
}

}  // namespace

TEST(KillDuringOk, LeavesTheOldNineOrTheNewNineNeverAMix) {
    const std::vector<SettingsLine> lines = Lines();
    std::mt19937 random(20261222);
    int before = 0, after = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempPrefix prefix;
        WriteFileText(prefix.Path() + "/registry.reg", StoredText(lines));
        std::filesystem::create_directories(prefix.Path() + "/MyDevice");
        WriteFileText(prefix.Path() + "/MyDevice/DGPSSites.csv", "Europe,Germany,Helgoland,100,313000,491,492\n");

        ProgramInPty ostrel({OSTREL_PROGRAM_PATH});
        ASSERT_TRUE(ostrel.Started());
        ASSERT_TRUE(ostrel.WaitForOutput("[ Cancel ]")) << ostrel.Output();
        ostrel.Type(kF10);
        // Not a wait for anything: a random moment around the save to kill at.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ostrel.KillHard();

        const std::string saved = ReadFileText(prefix.Path() + "/registry.reg");
        int old = 0, fresh = 0;
        for (const SettingsLine& line : lines) {
            const std::string value = ValueIn(saved, line.name);
            if (value == line.before) ++old;
            if (value == line.after) ++fresh;
        }
        ASSERT_TRUE(old == 9 || fresh == 9) << old << " old and " << fresh << " new values:\n" << saved;
        EXPECT_EQ(ValueIn(saved, "Kept"), "\"yes\"");
        (old == 9 ? before : after) += 1;
    }
    std::printf("killed before the save %d times, after it %d times\n", before, after);
}
