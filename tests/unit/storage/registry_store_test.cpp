// registry.reg as outside input and as the owner's file: transactions that
// save once, hostile files in its place, line ends kept, and what another
// user may have left beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/storage/registry.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/kernel/child_process.h"

namespace {

// Treats registry.reg as a file that others may have replaced, damaged or surrounded with their
// own. Keys are opened and values set through the registry functions, with or without a
// transaction, and the outcome is judged from the bytes on disk, the file's owner and mode, and
// the debug log. Cases that could hang run in a forked child with a time limit, so the test itself
// goes on. Each case gets its own TempPrefix, which has to exist before the first key is opened.
constexpr const wchar_t* kSubKey = L"\\Software\\Korvex\\Ostrel";
constexpr char kHeader[] = "Windows Registry Editor Version 5.00";

// Opens the key, creating it if need be, for as long as the object lives. The constructor does not
// fail; a test looks at status, and the destructor closes only a key that was opened.
struct kvKey {
    HKEY key = nullptr;
    // Must stay below key. Members are initialised in the order they are declared, and the call
    // that gives status also fills key; the other way round, key would be set back to null after
    // opening.
    LSTATUS status;
    kvKey() : status(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSubKey, 0, nullptr, 0, 0, nullptr, &key, nullptr)) {}
    ~kvKey() {
        if (key) RegCloseKey(key);
    }
};

LSTATUS SetNumber(HKEY key, const wchar_t* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Tells two failures apart: 0xFFFFFFFF when the query fails, and 0xDEADBEEF when it succeeds but
// leaves the number unwritten.
DWORD GetNumber(HKEY key, const wchar_t* name) {
    DWORD value = 0xDEADBEEF, size = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
        return 0xFFFFFFFF;
    return value;
}

// The bytes on disk, past the registry functions, so changes still pending in a transaction do not
// show.
std::string Registry(const TempPrefix& prefix) { return ReadFileText(prefix.Path() + "/registry.reg"); }

namespace fs = std::filesystem;

// Runs body in a child and gives its exit code; -1000 when it did not end in
// time (a hang), and the child is killed.
int InChild(const std::function<int()>& body, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    pid_t pid = ::fork();
    // _exit leaves at once, without the exit handlers and static destructors inherited from the
    // test process. The parent's TempPrefix is not destroyed here either, so the child cannot
    // clear it away.
    if (pid == 0) ::_exit(body());
    return WaitForExit(pid, timeout);
}


}  // namespace

TEST(RegistryTransaction, SavesEverythingOnceAtCommitAndKeepsOtherKeys) {
    TempPrefix prefix;
    WriteFileText(prefix.Path() + "/registry.reg",
                  std::string(kHeader) + "\n\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"Kept\"=dword:00000007\n");
    {
        // Declared before the key, so the key is closed first and the transaction ends after it.
        kvCRegistryTransaction transaction;
        kvKey key;
        ASSERT_EQ(key.status, ERROR_SUCCESS);
        for (DWORD i = 0; i < 9; ++i) SetNumber(key.key, (L"V" + std::to_wstring(i)).c_str(), i + 100);
        EXPECT_EQ(GetNumber(key.key, L"V3"), 103u) << "reads see the transaction's own changes";
        // Looks at the file while the nine values are pending; "V0" turning up here would mean a
        // save for each value.
        EXPECT_EQ(Registry(prefix).find("V0"), std::string::npos) << "nothing saved before the commit";
        EXPECT_EQ(transaction.Commit(), ERROR_SUCCESS);
    }
    const std::string saved = Registry(prefix);
    for (int i = 0; i < 9; ++i) EXPECT_NE(saved.find("\"V" + std::to_string(i) + "\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Kept\"=dword:00000007"), std::string::npos) << saved;
}

TEST(RegistryTransaction, WhatIsNotCommittedIsDropped) {
    TempPrefix prefix;
    {
        // No transaction is open here, so this value is saved straight away and gives the next
        // block a file to leave alone.
        kvKey key;
        SetNumber(key.key, L"Before", 1);
    }
    const std::string before = Registry(prefix);
    {
        // Goes out of scope without Commit, which is what drops the change.
        kvCRegistryTransaction transaction;
        kvKey key;
        SetNumber(key.key, L"Dropped", 2);
    }
    EXPECT_EQ(Registry(prefix), before);
    kvKey key;
    // The file did not change, and neither may memory: a dropped value that lingered there would
    // be found by this new key.
    EXPECT_EQ(GetNumber(key.key, L"Dropped"), 0xFFFFFFFFu);
}

// In place of registry.reg: things that are no registry and must neither
// hang, nor exhaust memory, nor be overwritten. Each is set aside and the
// defaults apply at once.
TEST(RegistryFile, WhatIsNotARegularFileOfARegistrysSizeIsSetAside) {
    const struct {
        const char* legend;
        // An ASSERT inside one of these lambdas leaves the lambda and not the test, which then
        // goes on to its own checks.
        std::function<void(const std::string& path)> make;
    } cases[] = {
        {"a link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a directory", [](const std::string& path) { fs::create_directory(path); }},
        {"a link loop", [](const std::string& path) { fs::create_symlink(path, path); }},
        {"100 MB", [](const std::string& path) {
             // The header is valid, so the content's first line gives no reason to refuse; the
             // size has to.
             WriteFileText(path, std::string(kHeader) + "\n");
             fs::resize_file(path, 100u << 20);
         }},
        {"16 MB and a byte", [](const std::string& path) {
             WriteFileText(path, std::string(kHeader) + "\n");
             // One byte past the limit, 16777217; the next test reads a file of exactly 16777216
             // bytes.
             fs::resize_file(path, (16u << 20) + 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        TempPrefix prefix;
        const std::string path = prefix.Path() + "/registry.reg";
        c.make(path);
        const auto started = std::chrono::steady_clock::now();
        // In a child, so that a hang on the FIFO or the endless device is ended by the time limit.
        // Exit code 0 means that the key opened and TuneMode was absent, as in an empty registry.
        EXPECT_EQ(InChild([] {
                      kvKey key;
                      return key.status == ERROR_SUCCESS && GetNumber(key.key, L"TuneMode") == 0xFFFFFFFF ? 0 : 1;
                  }),
                  0);
        // A generous bound on a loaded machine; reading any of these whole
        // would take far longer or never end.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        // Asks about the name itself: the thing set aside may be a link, and following the loop
        // would end in an error.
        EXPECT_TRUE(fs::exists(fs::symlink_status(path + ".bad")));
        // Opening the key was enough to put a regular file where the odd one stood.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_NE(prefix.DebugLog().find("kept as " + path + ".bad"), std::string::npos) << prefix.DebugLog();
    }
}

TEST(RegistryFile, SixteenMegabytesAreStillRead) {
    TempPrefix prefix;
    const std::string path = prefix.Path() + "/registry.reg";
    std::string text = std::string(kHeader) + "\n\n[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]\n\"TuneMode\"=dword:00000002\n";
    // Pads with one comment to exactly 16 MB. The 3 taken off are the "; " before the filling and
    // the line feed after it.
    text += "; " + std::string((16u << 20) - text.size() - 3, 'x') + "\n";
    ASSERT_EQ(text.size(), 16u << 20);
    WriteFileText(path, text);
    kvKey key;
    EXPECT_EQ(GetNumber(key.key, L"TuneMode"), 2u);
    EXPECT_FALSE(fs::exists(path + ".bad"));
}

TEST(RegistryFile, LineEndsStayAsTheyWere) {
    const struct {
        const char* legend;
        std::string lineEnd;
    } cases[] = {{"CR LF", "\r\n"}, {"LF", "\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        TempPrefix prefix;
        const std::string& end = c.lineEnd;
        WriteFileText(prefix.Path() + "/registry.reg", std::string(kHeader) + end + end + "; a comment" + end +
                                                           "[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]" + end +
                                                           "\"Old\"=dword:00000001" + end);
        {
            kvKey key;
            SetNumber(key.key, L"New", 2);
            // 40 units with no NUL among them. As REG_MULTI_SZ they cannot take the quoted form,
            // so they bring in the line breaks the writer makes itself.
            const std::wstring blob(40, L'b');  // hex form, over continuation lines
            RegSetValueExW(key.key, L"Blob", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(blob.data()),
                           static_cast<DWORD>(blob.size() * sizeof(wchar_t)));
        }
        const std::string saved = Registry(prefix);
        EXPECT_NE(saved.find("\"New\"=dword:00000002" + end), std::string::npos) << saved;
        std::size_t lineFeeds = 0, crlfs = 0;
        for (std::size_t i = 0; i < saved.size(); ++i) {
            if (saved[i] != '\n') continue;
            ++lineFeeds;
            if (i > 0 && saved[i - 1] == '\r') ++crlfs;
        }
        // The five lines given and "New" make six, so a seventh line feed shows that "Blob" was
        // written too.
        EXPECT_GT(lineFeeds, 6u);
        // All or none: a single line with the other ending breaks the equality.
        EXPECT_EQ(crlfs, end == "\r\n" ? lineFeeds : 0u) << saved;
    }
}

TEST(RegistryFile, ANewFileHasLfLineEnds) {
    TempPrefix prefix;
    kvKey key;
    // No file existed before, so there is no line end to take over and the writer's own choice
    // shows.
    SetNumber(key.key, L"New", 2);
    EXPECT_EQ(Registry(prefix).find('\r'), std::string::npos);
}

// What another user (or anyone) put beside registry.reg: a temporary of
// theirs, a link at the temporary's name, a lock file of theirs that they
// hold, a FIFO as the lock file. None of it may become the owner's file,
// be written through, or hold up a save.
TEST(RegistryFile, FilesLeftBesideItChangeNothingOfTheOwners) {
    std::string why;
    const std::optional<uid_t> other = OtherUser(why);
    // Giving files to another user needs a second user id and the right to use it; without them
    // the whole test is skipped, with the reason.
    if (!other) GTEST_SKIP() << why;
    const struct {
        const char* legend;
        const char* name;
        std::function<void(const std::string& path, const std::string& victim)> make;
    } cases[] = {
        {"a temporary of another user", "registry.reg.tmp",
         [&](const std::string& path, const std::string&) {
             // A complete registry with a key named Evil: if this temporary were taken over as
             // registry.reg, the name would turn up in the saved text.
             WriteFileText(path, std::string(kHeader) + "\n\n[HKEY_LOCAL_MACHINE\\Evil]\n");
             ASSERT_EQ(::chown(path.c_str(), *other, *other), 0);
             ::chmod(path.c_str(), 0666);
         }},
        {"a link at the temporary's name", "registry.reg.tmp",
         [](const std::string& path, const std::string& victim) { fs::create_symlink(victim, path); }},
        {"a lock file of another user", "registry.reg.lock",
         [&](const std::string& path, const std::string&) {
             WriteFileText(path, "");
             ASSERT_EQ(::chown(path.c_str(), *other, *other), 0);
         }},
        {"a link as the lock file", "registry.reg.lock",
         [](const std::string& path, const std::string& victim) { fs::create_symlink(victim, path); }},
        {"a FIFO as the lock file", "registry.reg.lock",
         [](const std::string& path, const std::string&) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        TempPrefix prefix;
        const std::string victim = prefix.Path() + "/victim";
        // Where the planted links lead. It holds known text, so a write through a link would show.
        WriteFileText(victim, "untouched");
        const std::string path = prefix.Path() + "/" + c.name;
        c.make(path, victim);
        // Held by someone else all along: a lock on their file must not
        // stop the owner's save.
        int held = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (held >= 0) ::flock(held, LOCK_EX | LOCK_NB);

        // The lock stays with the parent while the child saves. A child that waited for it would
        // run into the time limit and not give 0.
        EXPECT_EQ(InChild([] {
                      kvKey key;
                      return key.status == ERROR_SUCCESS && SetNumber(key.key, L"TuneMode", 2) == ERROR_SUCCESS ? 0 : 1;
                  }),
                  0);
        if (held >= 0) ::close(held);
        struct stat info{};
        // lstat, so that a link left at registry.reg shows as a link and not as the file behind
        // it.
        ASSERT_EQ(::lstat((prefix.Path() + "/registry.reg").c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        // Owner only, although the planted temporary had mode 0666: neither the mode nor the owner
        // of a file found there may carry over.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(ReadFileText(victim), "untouched");
        const std::string saved = Registry(prefix);
        EXPECT_NE(saved.find("\"TuneMode\"=dword:00000002"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("Evil"), std::string::npos) << saved;
        // In the lock file cases the planted object must be gone from its name, with a regular
        // file of the owner's in its place.
        if (std::string(c.name) == "registry.reg.lock") {
            ASSERT_EQ(::lstat(path.c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_uid, ::geteuid());
        }
    }
}
