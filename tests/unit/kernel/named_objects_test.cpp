// Named events and mutexes between real processes: other instances, the
// ostrel-event tool, forked children killed with -9, other prefixes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/kernel/events.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "tests/support/handle_guard.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/kernel/child_process.h"

namespace fs = std::filesystem;

namespace {

// Runs the tool to its end and returns its exit code; for wait, 0 means signalled and 1 timed out.
// Negative results come from RunProgram: the tool was killed, did not end in time or could not be
// started.
int Tool(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    std::vector<std::string> command{OSTREL_EVENT_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command, environment);
}

// Returns while the tool is still running, or -1 if it did not start. The caller has to collect it
// with WaitForExit.
pid_t StartTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{OSTREL_EVENT_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return SpawnProgram(command);
}

// Looks for the file under the plain name, so it suits only names that need no escaping.
bool ObjectFileExists(const TempPrefix& prefix, const std::string& name) {
    return fs::exists(prefix.Path() + "/objects/" + name);
}

// Works for threads of this process alone, as the path goes through /proc/self. Whether another
// process has got as far as its object is judged by the object's file instead.
bool SleepsInFutex(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    in >> number;
    return number == SYS_futex;
}

// The same name twice, wide for the calls and narrow for the tool's arguments and the file name.
// The two must stay equal, or the tests would look at different objects.
constexpr const wchar_t* kTerminate = L"kvOstrel.TerminateEvent";
constexpr const char* kTerminateName = "kvOstrel.TerminateEvent";
constexpr const wchar_t* kInstance = L"_____OSTREL_____";

}  // namespace

TEST(NamedObjects, SetByAnotherProcessWakesASleepingWaiter) {
    TempPrefix prefix;
    kvHandle event(CreateEventW(nullptr, TRUE, FALSE, kTerminate));
    std::atomic<pid_t> waiterId{0};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] {
        waiterId = static_cast<pid_t>(::syscall(SYS_gettid));
        result = WaitForSingleObject(event, 60000);
    });
    // Setting the event before the waiter sleeps would only show that a wait sees an event already
    // set, not that another process can wake it.
    ASSERT_TRUE(WaitUntil([&] { return waiterId != 0 && SleepsInFutex(waiterId); }));
    EXPECT_EQ(Tool({"set", kTerminateName}), 0);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0) << "woken by the set, not by the time-out";
}

TEST(NamedObjects, SetHereWakesAWaitingProcessAndTheNameIsShared) {
    TempPrefix prefix;
    pid_t waiting = StartTool({"wait", "kvOstrel.UpdateEvent", "--timeout", "60000"});
    ASSERT_GT(waiting, 0);
    // The tool has to create the name first. Otherwise this process would be the creator and the
    // check for ERROR_ALREADY_EXISTS would fail.
    ASSERT_TRUE(WaitUntil([&] { return ObjectFileExists(prefix, "kvOstrel.UpdateEvent"); }));
    kvHandle event(CreateEventW(nullptr, TRUE, FALSE, L"kvOstrel.UpdateEvent"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The tool need not be asleep yet: a set event stays set until a wait takes it or someone
    // resets it.
    SetEvent(event);
    EXPECT_EQ(WaitForExit(waiting), 0) << "signalled, not timed out";
}

TEST(NamedObjects, AnotherPrefixSharesNothing) {
    TempPrefix prefix;
    TempPrefix otherPrefix;  // its constructor pointed OSTREL_PREFIX at itself
    const std::string other = otherPrefix.Path();
    ::setenv("OSTREL_PREFIX", prefix.Path().c_str(), 1);

    kvHandle event(CreateEventW(nullptr, TRUE, TRUE, kTerminate));
    kvHandle mutex(CreateMutexW(nullptr, TRUE, kInstance));
    EXPECT_EQ(Tool({"wait", kTerminateName, "--timeout", "0"}), 0) << "this prefix sees the set";
    // The extra entry replaces OSTREL_PREFIX for this one child only. Under the other prefix the
    // same name is an event nobody has set, so the tool times out and returns 1.
    EXPECT_EQ(Tool({"wait", kTerminateName, "--timeout", "0"}, {"OSTREL_PREFIX=" + other}), 1);

    ::setenv("OSTREL_PREFIX", other.c_str(), 1);
    // The first prefix's handles are still open and its event is still set, so a new, unset event
    // here shows that the prefix is part of an object's identity.
    kvHandle elsewhere(CreateEventW(nullptr, TRUE, FALSE, kTerminate));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(elsewhere, 0), WAIT_TIMEOUT);
    kvHandle otherMutex(CreateMutexW(nullptr, TRUE, kInstance));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a second prefix runs its own instance";
}

// A run killed with -9 leaves files behind, but no state: the next instance
// starts normally.
TEST(NamedObjects, NothingIsInheritedFromAKilledRun) {
    TempPrefix prefix;
    // The child is forked before the parent opens anything. Descriptors inherited from the parent
    // would share its locks, and those would outlive the kill.
    kvCForkedChild run([](int report) {
        HANDLE mutex = CreateMutexW(nullptr, TRUE, kInstance);
        // Read at once, because the CreateEventW below sets the last error anew.
        bool first = mutex && GetLastError() == ERROR_SUCCESS;
        HANDLE terminate = CreateEventW(nullptr, TRUE, FALSE, kTerminate);
        SetEvent(terminate);
        // R for ready, F for failed; silence reads as a zero byte, so the parent's check catches
        // that too. Afterwards the child sleeps with its handles open until it is killed.
        Report(report, first && terminate ? 'R' : 'F');
    });
    ASSERT_EQ(run.ReadReport(), 'R');
    // Shows that the event really was set, so the time-out after the kill means the state was
    // dropped and not that it never existed.
    EXPECT_EQ(Tool({"wait", kTerminateName, "--timeout", "0"}), 0) << "set while the run lives";
    run.Kill();
    // The leftover file matters to the test: the names must count as new although their files are
    // still there.
    ASSERT_TRUE(ObjectFileExists(prefix, kTerminateName)) << "the killed run could not clean up";

    kvHandle mutex(CreateMutexW(nullptr, TRUE, kInstance));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "the new instance is the only one";
    kvHandle terminate(CreateEventW(nullptr, TRUE, FALSE, kTerminate));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(terminate, 0), WAIT_TIMEOUT) << "terminate is not signalled";
}

TEST(NamedObjects, MutexOfAKilledHolderBecomesFree) {
    TempPrefix prefix;
    kvCForkedChild holder([](int report) {
        HANDLE mutex = CreateMutexW(nullptr, TRUE, kInstance);
        Report(report, mutex && GetLastError() == ERROR_SUCCESS ? 'R' : 'F');
    });
    ASSERT_EQ(holder.ReadReport(), 'R');

    // Opened while the holder lives, unlike in the test before: the same handle has to notice the
    // holder's death later.
    kvHandle mutex(CreateMutexW(nullptr, TRUE, kInstance));
    ASSERT_TRUE(mutex.handle);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << "a second instance sees the first";
    EXPECT_FALSE(ReleaseMutex(mutex)) << "opening an existing mutex does not take it";
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);

    holder.Kill();
    // The mutex of a dead holder is handed over as an ordinary WAIT_OBJECT_0, not as
    // WAIT_ABANDONED.
    EXPECT_EQ(WaitForSingleObject(mutex, 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(NamedObjects, CreatingAnExistingNameOpensIt) {
    TempPrefix prefix;
    kvHandle event(CreateEventW(nullptr, FALSE, FALSE, L"Beacon_Status_Thread_Done"));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Asks for a manual-reset event that starts signalled. Both wishes are ignored, as the name
    // already stands for an auto-reset event that is not set.
    kvHandle again(CreateEventW(nullptr, TRUE, TRUE, L"Beacon_Status_Thread_Done"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT) << "kind and state stay the creator's";
    // Set through one handle and taken through the other, after which neither has a signal left.
    SetEvent(again);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT) << "auto-reset, one object";

    kvHandle mutex(CreateMutexW(nullptr, TRUE, kInstance));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    kvHandle mutexAgain(CreateMutexW(nullptr, TRUE, kInstance));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    // Events and mutexes share one set of names, so a name in use by one kind cannot be opened as
    // the other.
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"Beacon_Status_Thread_Done"), nullptr) << "an event's name";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// The inode on which this process holds a flock for reading; 0 if none.
// Asked of each descriptor's fdinfo ("lock:\t1: FLOCK  ADVISORY  READ ..."),
// which the kernel writes in one piece: /proc/locks lists every lock on the
// machine and comes a page per read, so entries that others add or drop
// between pages shift the rest and a lock held all along can be missed.
ino_t InodeReadLockedByThisProcess() {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        const std::string descriptor = entry.path().filename();
        std::ifstream info("/proc/self/fdinfo/" + descriptor);
        std::string line;
        bool readLocked = false;
        while (std::getline(info, line))
            readLocked = readLocked || (line.rfind("lock:", 0) == 0 && line.find(" FLOCK ") != std::string::npos &&
                                        line.find(" READ ") != std::string::npos);
        struct stat held{};
        // Following the /proc link leads to the file actually open, even if its name has been
        // unlinked or now belongs to a new file. The first match is returned, so a caller should
        // hold only one such lock.
        if (readLocked && ::stat(entry.path().c_str(), &held) == 0) return held.st_ino;
    }
    return 0;
}

// Processes opening and closing one name at once, so last holders leave as
// new ones arrive: every holder must hold the file that the name stands for,
// never one that a leaver has just unlinked.
TEST(NamedObjects, RacingOpensAndClosesNeverSplitAnObject) {
    TempPrefix prefix;
    const std::string path = prefix.Path() + "/objects/raced";
    // Runs in each forked child. The parent never opens the name itself, so the last close can
    // happen at any moment among the three.
    auto race = [&](int report) {
        for (int i = 0; i < 2000; ++i) {
            HANDLE event = CreateEventW(nullptr, TRUE, FALSE, L"raced");
            struct stat named{};
            // Compares the inode the name leads to with the inode this process has locked. If they
            // differ, it holds an unlinked file while others can meet on a new one, and a set on
            // one side would never reach the other.
            if (!event || ::stat(path.c_str(), &named) != 0 || InodeReadLockedByThisProcess() != named.st_ino) {
                Report(report, 'F');
                return;
            }
            CloseHandle(event);
        }
        Report(report, 'D');
    };
    kvCForkedChild first(race), second(race), third(race);
    // D means all 2000 rounds passed. An F, or no byte within 90 seconds, fails the check.
    EXPECT_EQ(first.ReadReport(std::chrono::seconds(90)), 'D');
    EXPECT_EQ(second.ReadReport(std::chrono::seconds(90)), 'D');
    EXPECT_EQ(third.ReadReport(std::chrono::seconds(90)), 'D');
}

TEST(NamedObjects, LastCloseEndsTheObject) {
    TempPrefix prefix;
    // Bare HANDLEs, because the moment of each close is what is tested.
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, kTerminate);
    HANDLE second = CreateEventW(nullptr, TRUE, TRUE, kTerminate);
    CloseHandle(event);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0) << "one handle still holds it";
    CloseHandle(second);
    // An orderly last close removes the file, unlike a kill, which leaves it behind.
    EXPECT_FALSE(ObjectFileExists(prefix, kTerminateName));
    // The old object was signalled and this one asks not to be, so a wait that succeeded would
    // reveal state carried over.
    kvHandle fresh(CreateEventW(nullptr, TRUE, FALSE, kTerminate));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
}

// Names are file names only after escaping: none reaches outside the
// objects directory, and different names stay different objects.
TEST(NamedObjects, AnyNameStaysInsideTheObjectsDirectory) {
    TempPrefix prefix;
    // 250 letters of two bytes each make 500 bytes in UTF-8, more than the 255 a Linux file name
    // may have, so escaping alone cannot turn this into a file name.
    const std::wstring longName(250, L'\u00e9');
    // x%2Fy and x/y are a pair: if a slash were written as %2F and the percent sign left alone,
    // both would end up as the same file.
    const std::wstring names[] = {L"../escape", L"a/b", L".", L"..", L".guard", L"x@owner", L"x%2Fy",
                                  L"x/y", L"with space", L"\u00dcn\u00efc\u00f8d\u00e9", longName};
    // The handles stay open together. If each were closed before the next was created, two names
    // falling on one file would go unnoticed, as the second would be new again.
    std::vector<std::unique_ptr<kvHandle>> handles;
    for (const auto& name : names) {
        handles.push_back(std::make_unique<kvHandle>(CreateEventW(nullptr, TRUE, FALSE, name.c_str())));
        ASSERT_TRUE(handles.back()->handle) << fs::path(name).string();
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << fs::path(name).string() << " is a new object";
    }
    // A second check for shared objects: only the first event is set, so any other that is
    // signalled must be the same one.
    SetEvent(*handles.front());
    for (std::size_t i = 1; i < handles.size(); ++i)
        EXPECT_EQ(WaitForSingleObject(*handles[i], 0), WAIT_TIMEOUT) << fs::path(names[i]).string();

    // A name such as ../escape taken literally would put its file here, beside the objects
    // directory.
    for (const auto& entry : fs::directory_iterator(prefix.Path()))
        EXPECT_TRUE(entry.path().filename() == "objects" || entry.path().filename() == "debug.log")
            << entry.path();
    struct stat info{};
    ASSERT_EQ(::stat((prefix.Path() + "/objects").c_str(), &info), 0);
    // The mask drops the file type bits. Only the owner may enter the directory, and the files in
    // it are readable and writable by the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const auto& entry : fs::directory_iterator(prefix.Path() + "/objects")) {
        // A subdirectory here would mean that the slash in a/b had been taken as a path separator.
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
    }
    // One character more than the 260 of Win32's MAX_PATH.
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, std::wstring(261, L'x').c_str()), nullptr) << "too long";
}

// On a full file system a new object's page has no room: the open fails with
// a reason instead of the process dying of SIGBUS at the first store.
TEST(NamedObjectsSpace, AFullFileSystemFailsTheOpenAndKillsNothing) {
    TempPrefix prefix;
    // 256 << 10 is 262144 bytes, small enough to fill quickly. Where such a file system cannot be
    // had the test is skipped, before the prefix is pointed at it.
    SmallTmpfs disk(prefix.Path() + "/small", 256 << 10);
    if (!disk.Available()) GTEST_SKIP() << disk.Why();
    ::setenv("OSTREL_PREFIX", disk.Path().c_str(), 1);
    disk.Fill();
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, L"kvOstrel.UpdateEvent"), nullptr) << "no room for the directory's page";
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    // With room again, the first event opens and what the directory needs is in place. After the
    // second fill, the mutex therefore gets as far as its own page before it fails.
    disk.Free();
    kvHandle first(CreateEventW(nullptr, TRUE, FALSE, L"kvOstrel.UpdateEvent"));
    ASSERT_TRUE(first.handle);
    disk.Fill();
    EXPECT_EQ(CreateMutexW(nullptr, TRUE, L"_____OSTREL_____"), nullptr) << "no room for the object's page";
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    // The event's page was given its space when it was created, so a store into it needs none now.
    EXPECT_TRUE(SetEvent(first)) << "what exists goes on working";
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
}
