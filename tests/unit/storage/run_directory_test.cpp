// The run-time folder and the atomic replacement of its files, on real
// directories; and device paths as ports.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/storage/prefix.h"
#include "platform/storage/run_directory.h"
#include "tests/support/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

// Sets XDG_RUNTIME_DIR (or unsets it) for one test.
class RuntimeDirectory {
public:
    explicit RuntimeDirectory(const char* value) {
        // Copied into a string before the variable changes, since setenv and unsetenv may
        // invalidate the pointer that getenv returned.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved = old;
        if (value) {
            ::setenv("XDG_RUNTIME_DIR", value, 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }
    ~RuntimeDirectory() {
        // An empty saved text stands for a variable that was unset or empty; both end up unset.
        if (saved.empty()) {
            ::unsetenv("XDG_RUNTIME_DIR");
        } else {
            ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        }
    }

private:
    std::string saved;
};

unsigned Mode(const std::string& path) {
    // lstat looks at the link itself and does not follow it. The failure value 07777 has bits
    // outside the 0777 mask, so it can never equal a real result.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 07777;
}

TEST(RunDirectory, PrefixRunWithoutARuntimeFolder) {
    TempPrefix prefix;
    RuntimeDirectory none(nullptr);
    // With no runtime folder set, the run folder falls back to the one inside the prefix.
    EXPECT_EQ(RunDirectory(), prefix.Path() + "/run");
    std::string made;
    ASSERT_TRUE(EnsureRunDirectory(made));
    EXPECT_EQ(made, prefix.Path() + "/run");
    EXPECT_EQ(Mode(made), 0700u);
    // A reader without the variable looks where a session's would be, too.
    const auto candidates = RunDirectoryCandidates();
    ASSERT_EQ(candidates.size(), 2u);
    // rfind with position 0 tests for a prefix only. The last part of the path, which depends on
    // the prefix, is left open.
    EXPECT_EQ(candidates[0].rfind("/run/user/" + std::to_string(::geteuid()) + "/ostrel/", 0), 0u);
    EXPECT_EQ(candidates[1], made);
}

TEST(RunDirectory, UnderTheRuntimeFolderANamePerPrefix) {
    TempPrefix prefix;
    const std::string runtime = prefix.Path() + "/xdg";
    fs::create_directory(runtime);
    RuntimeDirectory set(runtime.c_str());
    std::string made;
    ASSERT_TRUE(EnsureRunDirectory(made));
    EXPECT_EQ(made.rfind(runtime + "/ostrel/", 0), 0u) << made;
    // Both levels are checked, the shared ostrel folder and the one for this prefix, as each is
    // created along the way.
    EXPECT_EQ(Mode(runtime + "/ostrel"), 0700u);
    EXPECT_EQ(Mode(made), 0700u);
    EXPECT_FALSE(fs::exists(prefix.Path() + "/run"));
    // Even when the runtime folder is in use, the prefix's own run folder stays the last candidate
    // for a reader.
    EXPECT_EQ(RunDirectoryCandidates().back(), prefix.Path() + "/run");

    // The same path by another spelling is the same folder; another prefix is not.
    EXPECT_EQ(RunDirectoryName("/a/b/ostrel"), RunDirectoryName("/a/b/ostrel"));
    // Both paths end in "ostrel", so the name has to depend on the whole path and not just on its
    // last part.
    EXPECT_NE(RunDirectoryName("/a/b/ostrel"), RunDirectoryName("/a/c/ostrel"));
    EXPECT_EQ(RunDirectoryName("/a/b/ostrel").rfind("ostrel-", 0), 0u);
    // Blanks, dots and slashes in the prefix must not reach the name, which has to stay a single
    // path component.
    EXPECT_EQ(RunDirectoryName("/x/we ird/..name").find_first_of(" ./"), std::string::npos);
}

TEST(RunDirectory, RefusesAFolderOthersCouldReachOrALink) {
    TempPrefix prefix;
    RuntimeDirectory none(nullptr);
    fs::create_directory_symlink(prefix.Path() + "/MyDevice", prefix.Path() + "/run");
    std::string made;
    EXPECT_FALSE(EnsureRunDirectory(made));
    // Removes the link itself, not the folder it points to, so that a real folder can take its
    // place.
    fs::remove(prefix.Path() + "/run");
    // The mode is set by chmod afterwards because the one given at creation is cut by the umask.
    // 0755 lets others read and enter, which is enough for a refusal.
    fs::create_directory(prefix.Path() + "/run");
    ::chmod((prefix.Path() + "/run").c_str(), 0755);
    EXPECT_FALSE(EnsureRunDirectory(made));
}

TEST(RunDirectory, WithoutAPrefixNothingIsMade) {
    TempPrefix prefix;
    RuntimeDirectory none(nullptr);
    const std::string missing = prefix.Path() + "/not-made";
    ::setenv("OSTREL_PREFIX", missing.c_str(), 1);
    std::string made;
    EXPECT_FALSE(EnsureRunDirectory(made));
    // The missing prefix itself must not be created as a side effect either.
    EXPECT_FALSE(fs::exists(missing));
    ::setenv("OSTREL_PREFIX", prefix.Path().c_str(), 1);
}

TEST(RunDirectory, ReplacementIsWholeAndLeavesNoTemporaryFile) {
    TempPrefix prefix;
    const std::string folder = prefix.Path() + "/folder";
    fs::create_directory(folder);
    ASSERT_TRUE(ReplaceFileAtomically(folder, "status.json", "{\"a\":1}\n"));
    EXPECT_EQ(ReadFileText(folder + "/status.json"), "{\"a\":1}\n");
    ASSERT_TRUE(ReplaceFileAtomically(folder, "status.json", "{\"a\":2}\n"));
    EXPECT_EQ(ReadFileText(folder + "/status.json"), "{\"a\":2}\n");
    // The mode is checked after the second write, so it belongs to the replacement and not only to
    // the first file.
    EXPECT_EQ(Mode(folder + "/status.json"), 0600u);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
    // Only status.json may remain after two replacements; a leftover temporary file would make the
    // count 2 or more.
    EXPECT_EQ(entries, 1);
    // A folder that is a link is not written through.
    fs::create_directory_symlink(folder, prefix.Path() + "/link");
    EXPECT_FALSE(ReplaceFileAtomically(prefix.Path() + "/link", "status.json", "x"));
    // The target still holds the earlier text, so the refused write did not reach it through the
    // link.
    EXPECT_EQ(ReadFileText(folder + "/status.json"), "{\"a\":2}\n");
}

// A writer keeps its folder; when the folder goes away or is swapped for one
// that is not private, its next write fails there and it checks again.
TEST(RunDirectory, AKeptFolderRemovedOrSwappedIsCheckedAgainAtTheNextWrite) {
    TempPrefix prefix;
    const std::string runtime = prefix.Path() + "/xdg";
    fs::create_directory(runtime);
    RuntimeDirectory set(runtime.c_str());
    // One writer serves all three writes, so the later ones start with a folder it has already
    // accepted.
    kvCRunFileWriter writer;
    ASSERT_TRUE(writer.Publish("status.json", "1\n"));
    EXPECT_EQ(ReadFileText(RunDirectory() + "/status.json"), "1\n");

    // Removes the ostrel level as well, so both levels have to be made again.
    fs::remove_all(runtime + "/ostrel");
    ASSERT_TRUE(writer.Publish("status.json", "2\n"));
    EXPECT_EQ(ReadFileText(RunDirectory() + "/status.json"), "2\n") << "made again";

    // The folder the writer knows is moved away and deleted, and an open one appears under the
    // same path. Comparing paths alone would not reveal the swap.
    fs::rename(RunDirectory(), runtime + "/moved");
    fs::remove_all(runtime + "/moved");
    fs::create_directory(RunDirectory());
    ::chmod(RunDirectory().c_str(), 0777);
    // The write still succeeds, but it lands in the prefix's run folder, the next choice once the
    // swapped folder is refused.
    ASSERT_TRUE(writer.Publish("status.json", "3\n"));
    EXPECT_FALSE(fs::exists(RunDirectory() + "/status.json")) << "not into a folder others can write to";
    EXPECT_EQ(ReadFileText(prefix.Path() + "/run/status.json"), "3\n");
}

TEST(SerialLinks, DevicePathsArePortsOnlyWhereAdded) {
    TempPrefix prefix;
    EXPECT_EQ(PortNameToHost(L"/dev/ttyUSB7"), "");
    AddDevicePathPort("/dev/ttyUSB7");
    EXPECT_EQ(PortNameToHost(L"/dev/ttyUSB7"), "/dev/ttyUSB7");
    // Adding one device path opens only that path, not its neighbours in /dev.
    EXPECT_EQ(PortNameToHost(L"/dev/ttyUSB8"), "");
    // COM names need no adding: the colon is dropped and the name leads to the link in dosdevices.
    EXPECT_EQ(PortNameToHost(L"com2:"), prefix.Path() + "/dosdevices/com2");
}

}  // namespace
