// Run folders another user could plant files in are passed over by the
// writer, and a status the writer cannot write is said once; data files read
// non-blocking, as regular files only, within their bound. On real folders,
// FIFOs and a small tmpfs of the test's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/storage/bounded_file.h"
#include "platform/storage/run_directory.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

// Puts real files, links and FIFOs in front of the storage code and checks what it refuses and
// what it says. The fixture points XDG_RUNTIME_DIR into the test's own prefix, so a test decides
// what stands at the runtime folder's "ostrel" before EnsureRunDirectory looks at it. One test
// walks a table of planted folders and expects the fallback to the prefix's "run"; another fills a
// small tmpfs so that publishing fails. The bounded reads need no fixture and go straight to
// ReadBoundedFile.
constexpr uid_t kNobody = 65534;

class PrivateRunFolder : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = prefix.Path() + "/xdg";
        fs::create_directory(runtime);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    // Unset, not put back: tests that run later in this process see no XDG_RUNTIME_DIR, even if it
    // was set at the start.
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    // A failed EnsureRunDirectory is recorded but does not stop the test; the caller still
    // compares whatever path came back.
    std::string Made() {
        std::string made;
        EXPECT_TRUE(EnsureRunDirectory(made));
        return made;
    }

    TempPrefix prefix;
    std::string runtime;
};

struct ForeignCase {
    const char* legend;
    // Without the path: the test puts the folder's path and a blank before it.
    const char* problem;  // what the debug line and the reader say
    // A plain function pointer, so the lambdas below cannot capture; all they know is the path
    // they are given.
    void (*plant)(const std::string& ostrel);
};

const ForeignCase kForeign[] = {
    {"open to others", "is open to group or others (mode 0777)",
     [](const std::string& ostrel) {
         // The mode is set by a separate chmod because the umask cuts what create_directory asks
         // for: 0777 under umask 022 would come out as 0755.
         fs::create_directory(ostrel);
         ::chmod(ostrel.c_str(), 0777);
     }},
    {"a link", "is a link",
     [](const std::string& ostrel) {
         // The target is private and the user's own, so the link itself is the one thing left to
         // object to.
         fs::create_directory(ostrel + "-elsewhere");
         ::chmod((ostrel + "-elsewhere").c_str(), 0700);
         fs::create_directory_symlink(ostrel + "-elsewhere", ostrel);
     }},
    {"another user's", "belongs to user 65534",
     [](const std::string& ostrel) {
         fs::create_directory(ostrel);
         ::chmod(ostrel.c_str(), 0700);
         // Giving a folder away needs privilege. Without it the folder is removed again, and its
         // absence tells the test to skip this case.
         if (::chown(ostrel.c_str(), kNobody, kNobody) != 0) fs::remove(ostrel);
     }},
};

}  // namespace

TEST_F(PrivateRunFolder, ARuntimeFolderThatIsNotPrivateIsPassedOverForThePrefixsOwn) {
    for (const ForeignCase& c : kForeign) {
        const std::string ostrel = runtime + "/ostrel";
        fs::remove_all(ostrel);
        // remove_all on a link removes the link and not its target, so the folder behind it has to
        // go separately.
        fs::remove_all(ostrel + "-elsewhere");
        c.plant(ostrel);
        // symlink_status looks at the link itself, so the planted link counts as present whatever
        // it points to.
        if (!fs::exists(fs::symlink_status(ostrel))) {
            std::printf("%s: skipped, this user cannot give a folder away\n", c.legend);
            continue;
        }
        EXPECT_EQ(Made(), prefix.Path() + "/run") << c.legend;
        EXPECT_NE(prefix.DebugLog().find(ostrel + " " + c.problem + "; status.json goes to " + prefix.Path() + "/run"),
                  std::string::npos)
            << c.legend << "\n" << prefix.DebugLog();
        std::string problem;
        // RunDirectory still names the runtime folder here, not the fallback: the refusal below
        // carries that folder's path. A reader therefore refuses the same folder the writer passed
        // over, for the same reason.
        EXPECT_LT(OpenRunFolder(RunDirectory(), problem), 0) << c.legend;
        EXPECT_EQ(problem, ostrel + " " + c.problem) << c.legend;
    }
    // Made private again, it is used again.
    fs::remove_all(runtime + "/ostrel");
    // With nothing at the path, EnsureRunDirectory makes the folder afresh and the fallback is no
    // longer taken.
    EXPECT_EQ(Made(), RunDirectory());
    std::string problem;
    const int folder = OpenRunFolder(RunDirectory(), problem);
    EXPECT_GE(folder, 0) << problem;
    ::close(folder);
}

TEST_F(PrivateRunFolder, AStatusThatCannotBeWrittenIsSaidOnce) {
    SmallTmpfs disk(runtime, 64 << 10);
    if (!disk.Available()) GTEST_SKIP() << disk.Why();
    // Published while there is room, so the later failures come from the full disk and not from a
    // folder that could not be made.
    ASSERT_TRUE(PublishRunFile("status.json", "{}\n"));
    disk.Fill();
    // 32 KiB: too much once the disk is full, yet within its 64 KiB after Free, so the same text
    // can succeed at the end.
    const std::string big(32 << 10, 'x');
    EXPECT_FALSE(PublishRunFile("status.json", big));
    EXPECT_FALSE(PublishRunFile("status.json", big));
    const std::string log = prefix.DebugLog();
    const std::string line = "status.json could not be written: No space left on device";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // The first and the last place found are the same, so the line stands in the log once although
    // two writes failed.
    EXPECT_EQ(log.find(line), log.rfind(line)) << "said once, not at every status";
    disk.Free();
    EXPECT_TRUE(PublishRunFile("status.json", big));
}

TEST(BoundedFile, FifosDevicesAndLargeFilesAreRefusedWithoutBlocking) {
    TempPrefix prefix;
    const std::string fifo = prefix.Path() + "/fifo";
    // Nobody opens the writing end. A blocking open for reading would wait here without end, so a
    // regression shows as a hanging test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = prefix.Path() + "/file";
    WriteFileText(file, std::string(100, 'a'));
    fs::create_symlink(file, prefix.Path() + "/link");
    struct Case {
        const char* legend;
        std::string path;
        // The bound is inclusive: the file's 100 bytes pass with a bound of 100 and are TooLarge
        // with 99.
        std::size_t bound;
        bool noFollow;
        kvEBoundedRead outcome;
    } cases[] = {
        {"a FIFO nobody writes to", fifo, 4096, true, kvEBoundedRead::NotRegular},
        {"a device", "/dev/zero", 4096, false, kvEBoundedRead::NotRegular},
        {"larger than the bound", file, 99, false, kvEBoundedRead::TooLarge},
        {"at the bound", file, 100, false, kvEBoundedRead::Read},
        {"a link where none may be", prefix.Path() + "/link", 4096, true, kvEBoundedRead::NotRegular},
        {"a link followed", prefix.Path() + "/link", 4096, false, kvEBoundedRead::Read},
        {"missing", prefix.Path() + "/none", 4096, false, kvEBoundedRead::Missing},
    };
    for (const Case& c : cases) {
        std::string text;
        int error = 0;
        // Every path in the table is absolute, so AT_FDCWD has no influence on where it leads.
        EXPECT_EQ(ReadBoundedFile(AT_FDCWD, c.path, c.bound, c.noFollow, text, error), c.outcome) << c.legend;
        if (c.outcome == kvEBoundedRead::Read) {
            EXPECT_EQ(text, std::string(100, 'a')) << c.legend;
        }
    }
    EXPECT_EQ(BoundedReadProblem(kvEBoundedRead::TooLarge, 0, 65536), "is larger than 65536 bytes");
}
