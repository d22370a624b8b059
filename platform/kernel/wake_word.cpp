/*
 * Implements the counters that waiting threads sleep on, using the Linux futex call directly. A
 * bump changes the value first and then wakes the sleepers, while a sleeper passes the value it
 * read earlier, so the kernel refuses to sleep if a bump came between. A locked list of shared
 * words lets one call reach sleepers on all of them.
 */
#include "platform/kernel/wake_word.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <vector>

namespace {

struct SharedWords {
    std::mutex mutex;
    std::vector<std::uint32_t*> words;
};

SharedWords& Shared() {
    // Never destroyed: objects may be set from static destructors.
    static SharedWords* shared = new SharedWords;
    return *shared;
}

}  // namespace

std::uint32_t* ProcessWakeWord() {
    // The futex call demands a word aligned to four bytes.
    alignas(4) static std::uint32_t word = 0;
    return &word;
}

void RegisterSharedWakeWord(std::uint32_t* word) {
    SharedWords& shared = Shared();
    std::lock_guard lock(shared.mutex);
    // Compared by address; a word registered again is still bumped only once per round.
    for (std::uint32_t* known : shared.words)
        if (known == word) return;
    shared.words.push_back(word);
}

void BumpWakeWord(std::uint32_t* word) {
    // May wrap to 0, which is harmless to sleepers: they only compare for equality with the value
    // seen.
    std::atomic_ref<std::uint32_t>(*word).fetch_add(1, std::memory_order_acq_rel);
    // Not FUTEX_PRIVATE: the word may be in memory shared with other processes.
    ::syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void BumpEveryWakeWord() {
    BumpWakeWord(ProcessWakeWord());
    SharedWords& shared = Shared();
    std::lock_guard lock(shared.mutex);
    for (std::uint32_t* word : shared.words) BumpWakeWord(word);
}

std::uint32_t ReadWakeWord(std::uint32_t* word) {
    return std::atomic_ref<std::uint32_t>(*word).load(std::memory_order_acquire);
}

void SleepOnWakeWord(std::uint32_t* word, std::uint32_t seen, std::optional<std::chrono::nanoseconds> timeout) {
    timespec relative{};
    timespec* limit = nullptr;
    if (timeout) {
        // The kernel rejects a negative time, so a deadline already passed becomes 0.
        auto count = timeout->count() < 0 ? 0 : timeout->count();
        // 1500000000 ns splits into 1 s and 500000000 ns.
        relative.tv_sec = static_cast<time_t>(count / 1000000000);
        relative.tv_nsec = static_cast<long>(count % 1000000000);
        limit = &relative;
    }
    ::syscall(SYS_futex, word, FUTEX_WAIT, seen, limit, nullptr, 0);
}
