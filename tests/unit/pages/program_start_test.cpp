// The terminal program as it starts, on a terminal of its own: what it says
// and how it ends when it cannot or need not run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/kernel/events.h"
#include "platform/kernel/handle_table.h"
#include "tests/support/handle_guard.h"
#include "tests/support/other_user.h"
#include "tests/support/program_in_pty.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_prefix.h"

namespace {

// Anything that curses draws starts with an escape sequence.
bool DrewSomething(const std::string& output) { return output.find('\x1b') != std::string::npos; }

}  // namespace

TEST(ProgramStart, ASecondInstanceSaysTheFirstRunsDrawsNothingAndExitsZero) {
    TempPrefix prefix;
    // This test process is the first instance: it holds the mutex.
    kvHandle mutex(CreateMutexW(nullptr, TRUE, L"_____OSTREL_____"));
    ASSERT_TRUE(mutex.handle);
    ProgramInPty ostrel({OSTREL_PROGRAM_PATH});
    EXPECT_EQ(ostrel.Wait(), 0);
    EXPECT_NE(ostrel.Output().find("ostrel: Ostrel is already running for the prefix " + prefix.Path() +
                                   " (process " + std::to_string(::getpid()) + ")"),
              std::string::npos)
        << ostrel.Output();
    EXPECT_FALSE(DrewSomething(ostrel.Output())) << ostrel.Output();
}

TEST(ProgramStart, APrefixOfAnotherUserEndsWithTheReasonAndStatusOne) {
    std::string why;
    const std::optional<uid_t> other = OtherUser(why);
    if (!other) GTEST_SKIP() << why;
    TempPrefix prefix;
    ASSERT_EQ(::chown(prefix.Path().c_str(), *other, *other), 0);
    ProgramInPty ostrel({OSTREL_PROGRAM_PATH});
    EXPECT_EQ(ostrel.Wait(), 1);
    EXPECT_NE(ostrel.Output().find("ostrel: " + prefix.Path() + " belongs to another user"), std::string::npos)
        << ostrel.Output();
    EXPECT_FALSE(DrewSomething(ostrel.Output())) << ostrel.Output();
    EXPECT_FALSE(std::filesystem::exists(prefix.Path() + "/registry.reg"));
}

// The prefix is there with its folders and catalogue, but the instance mutex
// cannot be had: the file system has no room left for its page.
TEST(ProgramStart, AnInstanceMutexThatFailsEndsWithTheReasonAndStatusOne) {
    TempPrefix prefix;
    SmallTmpfs disk(prefix.Path() + "/small", 1 << 20);
    if (!disk.Available()) GTEST_SKIP() << disk.Why();
    ::setenv("OSTREL_PREFIX", disk.Path().c_str(), 1);
    std::filesystem::create_directories(disk.Path() + "/MyDevice");
    for (const char* folder : {"/Windows", "/dosdevices", "/objects"})
        std::filesystem::create_directories(disk.Path() + folder);
    WriteFileText(disk.Path() + "/Windows/DGPSSites.csv", "Europe,Norway,Utsira,100,300000,500,501\n");
    disk.Fill();
    ProgramInPty ostrel({OSTREL_PROGRAM_PATH});
    EXPECT_EQ(ostrel.Wait(), 1);
    EXPECT_NE(ostrel.Output().find("ostrel: cannot take the single-instance mutex in " + disk.Path() +
                                   "/objects: No space left on device"),
              std::string::npos)
        << ostrel.Output();
    EXPECT_FALSE(DrewSomething(ostrel.Output())) << ostrel.Output();
}

TEST(ProgramStart, AReadOnlyPrefixThatLacksAFolderEndsWithTheReasonAndStatusOne) {
    TempPrefix prefix;
    SmallTmpfs disk(prefix.Path() + "/small", 1 << 20);
    if (!disk.Available()) GTEST_SKIP() << disk.Why();
    ::setenv("OSTREL_PREFIX", disk.Path().c_str(), 1);
    ASSERT_TRUE(disk.SetReadOnly(true));
    ProgramInPty ostrel({OSTREL_PROGRAM_PATH});
    EXPECT_EQ(ostrel.Wait(), 1);
    EXPECT_NE(ostrel.Output().find("ostrel: cannot create " + disk.Path() + "/MyDevice: Read-only file system"),
              std::string::npos)
        << ostrel.Output();
}
