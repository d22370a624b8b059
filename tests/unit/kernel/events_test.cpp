// Events and mutexes within one process: reset kinds, wait-any order,
// waking across threads, recursion and ownership.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/kernel/events.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "tests/support/handle_guard.h"
#include "tests/support/temp_prefix.h"

namespace {

// True while thread tid sleeps in a futex, as a waiter does.
bool SleepsInFutex(pid_t tid) {
    // The file begins with the number of the system call the thread is blocked in. For a running
    // thread it holds a word instead, which does not parse as a number and so never equals
    // SYS_futex.
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    in >> number;
    return number == SYS_futex;
}

// Lets a test run the same steps on an unnamed and on a named object, which must behave alike
// within one process.
struct kvEventCase {
    const char* legend;
    const wchar_t* name;  // nullptr: unnamed
};
constexpr kvEventCase kBothSorts[] = {{"unnamed", nullptr}, {"named", L"kvOstrel.UpdateEvent"}};

}  // namespace

TEST(Events, AutoResetLetsOneWaitThroughManualResetStays) {
    TempPrefix prefix;
    for (const auto& c : kBothSorts) {
        SCOPED_TRACE(c.legend);
        // The two events need different names: with one name the second call would open the first
        // event and keep its auto-reset kind.
        std::wstring autoName = c.name ? std::wstring(c.name) + L".auto" : L"";
        kvHandle automatic(CreateEventW(nullptr, FALSE, FALSE, c.name ? autoName.c_str() : nullptr));
        kvHandle manual(CreateEventW(nullptr, TRUE, TRUE, c.name));
        ASSERT_TRUE(automatic.handle && manual.handle);

        EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
        // One set lets exactly one wait through: the first wait takes the signal and the next one
        // times out.
        ASSERT_TRUE(SetEvent(automatic));
        EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT) << "the wait took the signal";

        EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0) << "created signalled";
        EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
        ASSERT_TRUE(ResetEvent(manual));
        // With a time-out above zero the wait has to run out, not just look at the state once.
        EXPECT_EQ(WaitForSingleObject(manual, 20), WAIT_TIMEOUT);
    }
}

TEST(Events, WaitAnyReturnsLowestSignalledAndTakesOnlyThat) {
    TempPrefix prefix;
    // A mix of named and unnamed, auto-reset, so a taken signal shows.
    kvHandle first(CreateEventW(nullptr, FALSE, FALSE, L"first"));
    kvHandle second(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    kvHandle third(CreateEventW(nullptr, FALSE, FALSE, L"third"));
    HANDLE all[] = {first, second, third};
    // The third is set before the second, yet the second is returned first: position in the array
    // decides, not the order of the sets. The third keeps its signal for the next call, and after
    // that nothing is left.
    SetEvent(third);
    SetEvent(second);
    EXPECT_EQ(WaitForMultipleObjects(std::size(all), all, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(std::size(all), all, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(std::size(all), all, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(first);
    SetEvent(third);
    EXPECT_EQ(WaitForMultipleObjects(std::size(all), all, FALSE, 0), WAIT_OBJECT_0);
}

TEST(Events, UnsupportedWaitsFail) {
    // The event is signalled, so a supported wait would succeed at once; a failure can only come
    // from the kind of wait asked for.
    kvHandle event(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    HANDLE one[] = {event.handle};
    EXPECT_EQ(WaitForMultipleObjects(1, one, TRUE, 0), WAIT_FAILED) << "wait-all";
    EXPECT_EQ(WaitForMultipleObjects(0, one, FALSE, 0), WAIT_FAILED) << "no objects";
    // A bare HANDLE, because the test closes it itself and then uses the stale value.
    HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_FAILED) << "closed handle";
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A set of either sort wakes a sleeper on a mix of named and unnamed events.
TEST(Events, SetWakesAThreadSleepingOnAMix) {
    TempPrefix prefix;
    kvHandle named(CreateEventW(nullptr, FALSE, FALSE, L"kvOstrel.TerminateEvent"));
    kvHandle unnamed(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    // Both events are auto-reset, so the waiter of the first round uses up its signal and the
    // second round starts with nothing set.
    for (HANDLE toSet : {unnamed.handle, named.handle}) {
        std::atomic<pid_t> waiterId{0};
        std::atomic<DWORD> result{WAIT_FAILED};
        std::thread waiter([&] {
            // The kernel's thread id, which is what the directories under /proc/self/task are
            // named by; std::thread's own id would not find them.
            waiterId = static_cast<pid_t>(::syscall(SYS_gettid));
            HANDLE both[] = {named, unnamed};
            result = WaitForMultipleObjects(2, both, FALSE, 60000);
        });
        // The set must meet a sleeper. If it came before the wait, the waiter would find the
        // signal already there and the test would pass without any waking.
        ASSERT_TRUE(WaitUntil([&] { return waiterId != 0 && SleepsInFutex(waiterId); }));
        SetEvent(toSet);
        waiter.join();
        // The index follows the waiter's array, where named is 0 and unnamed is 1.
        EXPECT_EQ(result, toSet == named.handle ? WAIT_OBJECT_0 : WAIT_OBJECT_0 + 1);
    }
}

TEST(Events, MutexIsRecursiveAndOwnedByOneThread) {
    for (const auto& c : kBothSorts) {
        SCOPED_TRACE(c.legend);
        TempPrefix prefix;
        // Created with initial ownership, so this thread holds the mutex once already. The wait
        // below makes it twice, which is why two releases succeed and the third fails.
        kvHandle mutex(CreateMutexW(nullptr, TRUE, c.name ? L"_____OSTREL_____" : nullptr));
        ASSERT_TRUE(mutex.handle);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "the owner takes it again";

        std::atomic<DWORD> taken{WAIT_FAILED};
        // This needs a second thread, since the owner would simply be let in again. The refused
        // release must not lower the owner's count, or the two releases that follow would not both
        // succeed.
        std::thread other([&] {
            taken = WaitForSingleObject(mutex, 0);
            EXPECT_FALSE(ReleaseMutex(mutex));
            EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
        });
        other.join();
        EXPECT_EQ(taken, WAIT_TIMEOUT);

        EXPECT_TRUE(ReleaseMutex(mutex));
        EXPECT_TRUE(ReleaseMutex(mutex));
        EXPECT_FALSE(ReleaseMutex(mutex)) << "released as often as taken";
        // After the last release the mutex is free for a thread that has never held it.
        std::thread taker([&] {
            taken = WaitForSingleObject(mutex, 60000);
            ReleaseMutex(mutex);
        });
        taker.join();
        EXPECT_EQ(taken, WAIT_OBJECT_0);
    }
}
