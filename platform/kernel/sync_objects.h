#pragma once
// The objects that WaitForSingleObject and WaitForMultipleObjects wait on:
// events and mutexes, in this process or shared with other processes through
// a mapping (named_objects.h). A waiter tests the objects in order and sleeps
// on their wake word (wake_word.h) until a set or release bumps it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/win_types.h"

class kvCSyncObject {
public:
    virtual ~kvCSyncObject() = default;
    // Takes the object when it is signalled: a manual-reset event stays
    // signalled, an auto-reset event is reset, a free mutex becomes the
    // caller's. False, changing nothing, when it is not signalled.
    virtual bool TryTake() = 0;
    // The word that every change which may let TryTake succeed bumps.
    virtual std::uint32_t* WakeWord() const = 0;
    // True when the object can become free without a bump (a mutex whose
    // holder in another process may die), so a waiter must test it now and then.
    virtual bool NeedsRetest() const { return false; }
};

class kvCEvent : public kvCSyncObject {
public:
    // An event of this process only.
    kvCEvent(bool manualReset, bool initiallySignalled);
    // An event whose state word lives in shared memory that backing keeps mapped.
    kvCEvent(std::uint32_t* signalled, bool manualReset, std::uint32_t* wakeWord, std::shared_ptr<void> backing);

    bool TryTake() override;
    std::uint32_t* WakeWord() const override;
    void Set();
    void Reset();

private:
    std::shared_ptr<void> backing;
    std::uint32_t* signalled;
    bool manualReset;
    std::uint32_t* wakeWord;  // nullptr for an event of this process only
};

// A recursive mutex owned by a thread. Between processes, the owning process
// also holds an exclusive flock on ownerLock, which the kernel drops when the
// process dies; so a mutex whose holder died is free.
class kvCMutex : public kvCSyncObject {
public:
    // A mutex of this process only.
    kvCMutex();
    // ownerLock stays open as long as backing lives.
    kvCMutex(int ownerLock, std::uint32_t* wakeWord, std::shared_ptr<void> backing);
    // The last handle closed while a thread still owns it: it is free.
    ~kvCMutex() override;

    bool TryTake() override;
    std::uint32_t* WakeWord() const override;
    bool NeedsRetest() const override { return ownerLock >= 0; }
    // False when the calling thread does not own the mutex.
    bool Release();

private:
    void WakeWaiters();

    std::shared_ptr<void> backing;
    int ownerLock = -1;
    std::uint32_t* wakeWord = nullptr;
    std::mutex stateMutex;
    std::uint64_t ownerThread = 0;  // 0: free in this process
    std::uint32_t recursion = 0;
};

// What a HANDLE of an event or mutex refers to. Several handles may share one
// object (a name opened twice in one process).
class kvCSyncHandle : public kvCKernelObject {
public:
    explicit kvCSyncHandle(std::shared_ptr<kvCSyncObject> object) : object(std::move(object)) {}
    std::shared_ptr<kvCSyncObject> object;
};

// Waits until one of objects can be taken and takes it, testing them in
// order, so the lowest index wins. WAIT_OBJECT_0 + index, or WAIT_TIMEOUT.
DWORD WaitForAnyObject(const std::vector<std::shared_ptr<kvCSyncObject>>& objects, DWORD milliseconds);
