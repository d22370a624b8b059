#include "platform/kernel/sync_objects.h"

#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "platform/kernel/busy_tick.h"
#include "platform/kernel/wake_word.h"

namespace {

std::atomic_ref<std::uint32_t> Word(std::uint32_t* word) { return std::atomic_ref<std::uint32_t>(*word); }

// A number for the calling thread, never reused in the run (addresses of
// thread-local data are, so a new thread could inherit a dead one's mutex).
std::uint64_t ThisThreadTag() {
    static std::atomic<std::uint64_t> next{1};
    thread_local std::uint64_t tag = next.fetch_add(1);
    return tag;
}

// How often a wait re-tests objects that can change without a bump.
constexpr auto kRetestInterval = std::chrono::milliseconds(100);

}  // namespace

kvCEvent::kvCEvent(bool manualReset, bool initiallySignalled)
    : backing(std::make_shared<std::uint32_t>(initiallySignalled ? 1u : 0u)),
      signalled(static_cast<std::uint32_t*>(backing.get())),
      manualReset(manualReset),
      wakeWord(nullptr) {}

kvCEvent::kvCEvent(std::uint32_t* signalled, bool manualReset, std::uint32_t* wakeWord, std::shared_ptr<void> backing)
    : backing(std::move(backing)), signalled(signalled), manualReset(manualReset), wakeWord(wakeWord) {}

bool kvCEvent::TryTake() {
    if (manualReset) return Word(signalled).load(std::memory_order_acquire) != 0;
    std::uint32_t expected = 1;
    return Word(signalled).compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

std::uint32_t* kvCEvent::WakeWord() const { return wakeWord ? wakeWord : ProcessWakeWord(); }

void kvCEvent::Set() {
    Word(signalled).store(1, std::memory_order_release);
    // A waiter on this event and named ones sleeps on their word, so an
    // event of this process wakes every word.
    if (wakeWord) {
        BumpWakeWord(wakeWord);
    } else {
        BumpEveryWakeWord();
    }
}

void kvCEvent::Reset() { Word(signalled).store(0, std::memory_order_release); }

kvCMutex::kvCMutex() = default;

kvCMutex::kvCMutex(int ownerLock, std::uint32_t* wakeWord, std::shared_ptr<void> backing)
    : backing(std::move(backing)), ownerLock(ownerLock), wakeWord(wakeWord) {}

kvCMutex::~kvCMutex() {
    if (ownerThread == 0) return;
    if (ownerLock >= 0) ::flock(ownerLock, LOCK_UN);
    WakeWaiters();
}

void kvCMutex::WakeWaiters() {
    if (wakeWord) {
        BumpWakeWord(wakeWord);
    } else {
        BumpEveryWakeWord();
    }
}

bool kvCMutex::TryTake() {
    const std::uint64_t me = ThisThreadTag();
    std::lock_guard lock(stateMutex);
    if (ownerThread == me) {
        ++recursion;
        return true;
    }
    if (ownerThread != 0) return false;
    if (ownerLock >= 0) {
        int result;
        do {
            result = ::flock(ownerLock, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) return false;  // held by another process
        // Who holds it, for a process that finds it taken; best effort.
        const std::string process = std::to_string(::getpid());
        if (::ftruncate(ownerLock, 0) == 0) {
            ssize_t ignored = ::pwrite(ownerLock, process.data(), process.size(), 0);
            (void)ignored;
        }
    }
    ownerThread = me;
    recursion = 1;
    return true;
}

std::uint32_t* kvCMutex::WakeWord() const { return wakeWord ? wakeWord : ProcessWakeWord(); }

bool kvCMutex::Release() {
    {
        std::lock_guard lock(stateMutex);
        if (ownerThread != ThisThreadTag()) return false;
        if (--recursion != 0) return true;
        ownerThread = 0;
        if (ownerLock >= 0) ::flock(ownerLock, LOCK_UN);
    }
    WakeWaiters();
    return true;
}

DWORD WaitForAnyObject(const std::vector<std::shared_ptr<kvCSyncObject>>& objects, DWORD milliseconds) {
    using Clock = std::chrono::steady_clock;
    const std::optional<Clock::time_point> deadline =
        milliseconds == INFINITE ? std::nullopt
                                 : std::optional(Clock::now() + std::chrono::milliseconds(milliseconds));

    // Sleep on the shared word if there is one: sets of objects of this
    // process bump it too. Objects on two different shared words (two
    // prefixes) cannot share a sleep, so such a wait re-tests now and then.
    std::uint32_t* word = ProcessWakeWord();
    bool retest = false;
    for (const auto& object : objects) {
        std::uint32_t* own = object->WakeWord();
        if (own != ProcessWakeWord()) {
            if (word != ProcessWakeWord() && word != own) retest = true;
            if (word == ProcessWakeWord()) word = own;
        }
        if (object->NeedsRetest()) retest = true;
    }

    for (;;) {
        const std::uint32_t seen = ReadWakeWord(word);
        for (std::size_t index = 0; index < objects.size(); ++index)
            if (objects[index]->TryTake()) return WAIT_OBJECT_0 + static_cast<DWORD>(index);

        std::optional<std::chrono::nanoseconds> sleep;
        if (deadline) {
            const auto now = Clock::now();
            if (now >= *deadline) return WAIT_TIMEOUT;
            sleep = *deadline - now;
        }
        if (retest && (!sleep || *sleep > kRetestInterval)) sleep = kRetestInterval;
        if (auto slice = kvBusyTickSlice(); slice && (!sleep || *sleep > *slice)) sleep = *slice;
        SleepOnWakeWord(word, seen, sleep);
        kvRunBusyTick();
    }
}
