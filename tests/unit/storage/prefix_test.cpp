// Making and checking the prefix: the user's own folders, modes that let no
// one else in, and the bundled catalogue put in place whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "data/bundled_catalogue.h"
#include "platform/storage/prefix.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolders[] = {"", "/MyDevice", "/Windows", "/dosdevices", "/objects", "/run"};


mode_t ModeOf(const std::string& path) {
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A prefix below the test's own folder, so the test can make it as it likes.
struct InnerPrefix {
    TempPrefix outer;
    std::string path = outer.Path() + "/prefix";
    InnerPrefix() { ::setenv("OSTREL_PREFIX", path.c_str(), 1); }
    // Made as a start makes it, with the run/ folder a status tool keeps.
    bool MakeWithRun() {
        if (!EnsurePrefix(BundledCatalogue())) return false;
        fs::create_directories(path + "/run");
        return true;
    }
};

}  // namespace

TEST(Prefix, ANewPrefixIsPrivateAndHoldsTheWholeCatalogue) {
    InnerPrefix prefix;
    ::umask(0);  // what the program makes must not depend on the umask
    std::string problem;
    ASSERT_TRUE(EnsurePrefix(BundledCatalogue(), &problem)) << problem;
    ::umask(022);
    for (const char* folder : {"", "/MyDevice", "/Windows", "/dosdevices", "/objects"})
        EXPECT_EQ(ModeOf(prefix.path + folder), 0700u) << folder;
    EXPECT_EQ(ModeOf(prefix.path + "/Windows/DGPSSites.csv"), 0600u);
    EXPECT_EQ(ReadFileText(prefix.path + "/Windows/DGPSSites.csv"), std::string(BundledCatalogue()));
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(prefix.path + "/Windows")) entries += entry.exists() ? 1 : 0;
    EXPECT_EQ(entries, 2u) << "the copy and the record of its hash, no temporary left behind";
    EXPECT_TRUE(EnsurePrefix(BundledCatalogue())) << "a second start finds it all there";
}

// The catalogue is never written through a name someone else may have put
// there, and a catalogue that is already there stays as it is.
TEST(Prefix, TheCatalogueCopyReplacesNothingAndFollowsNoLink) {
    InnerPrefix prefix;
    const std::string victim = prefix.outer.Path() + "/victim";
    WriteFileText(victim, "untouched");
    fs::create_directories(prefix.path + "/Windows");
    fs::create_symlink(victim, prefix.path + "/Windows/DGPSSites.csv.new");
    fs::create_symlink(victim, prefix.path + "/Windows/.DGPSSites.csv." + std::to_string(::getpid()) + ".new");
    ASSERT_TRUE(EnsurePrefix(BundledCatalogue()));
    EXPECT_EQ(ReadFileText(victim), "untouched");
    EXPECT_EQ(ReadFileText(prefix.path + "/Windows/DGPSSites.csv"), std::string(BundledCatalogue()));

    WriteFileText(prefix.path + "/Windows/DGPSSites.csv", "Europe,Norway,Utsira,100,300000,500,501\n");
    ASSERT_TRUE(EnsurePrefix(BundledCatalogue()));
    EXPECT_EQ(ReadFileText(prefix.path + "/Windows/DGPSSites.csv"), "Europe,Norway,Utsira,100,300000,500,501\n");
}

TEST(Prefix, AFolderOfAnotherUserIsRefusedUnlessSharingIsAllowed) {
    std::string why;
    const std::optional<uid_t> other = OtherUser(why);
    if (!other) GTEST_SKIP() << why;
    for (const char* folder : kFolders) {
        SCOPED_TRACE(*folder ? folder : "the prefix itself");
        InnerPrefix prefix;
        ASSERT_TRUE(prefix.MakeWithRun());
        const std::string path = prefix.path + folder;
        ASSERT_EQ(::chown(path.c_str(), *other, *other), 0);

        std::string problem;
        EXPECT_FALSE(EnsurePrefix(BundledCatalogue(), &problem));
        EXPECT_EQ(problem, path + " belongs to another user (uid " + std::to_string(*other) +
                               "); set OSTREL_ALLOW_SHARED_PREFIX=1 to use it anyway");

        ::setenv("OSTREL_ALLOW_SHARED_PREFIX", "1", 1);
        EXPECT_TRUE(EnsurePrefix(BundledCatalogue(), &problem)) << problem;
        ::unsetenv("OSTREL_ALLOW_SHARED_PREFIX");
        EXPECT_NE(prefix.outer.DebugLog().find(path + " belongs to uid " + std::to_string(*other) + ", used as it is"),
                  std::string::npos)
            << prefix.outer.DebugLog();
    }
}

// An older start under umask 002 left folders that group or others may write.
TEST(Prefix, WriteBitsForGroupAndOthersAreClearedWithAWarning) {
    for (const char* folder : kFolders) {
        SCOPED_TRACE(*folder ? folder : "the prefix itself");
        InnerPrefix prefix;
        ASSERT_TRUE(prefix.MakeWithRun());
        const std::string path = prefix.path + folder;
        ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
        ASSERT_TRUE(EnsurePrefix(BundledCatalogue()));
        EXPECT_EQ(ModeOf(path), 0755u);
        EXPECT_NE(prefix.outer.DebugLog().find(path + " was writable by group or others; made 0755"),
                  std::string::npos)
            << prefix.outer.DebugLog();
    }
}

TEST(Prefix, APrefixThatCannotBeMadeSaysWhy) {
    InnerPrefix prefix;
    WriteFileText(prefix.path, "a file where the prefix should be");
    std::string problem;
    EXPECT_FALSE(EnsurePrefix(BundledCatalogue(), &problem));
    EXPECT_EQ(problem, "cannot use " + prefix.path + ": Not a directory");
}
