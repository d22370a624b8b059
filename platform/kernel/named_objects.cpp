// Named events and mutexes: one small file per object in $PREFIX/objects.
//
// What is asked. The same name in the same prefix is the same object in every
// process of the user, and other users cannot open it. An object lives while
// some process holds a handle to it: nothing is inherited from a run that
// ended, even by kill -9. A mutex whose holder died is free. A set in one
// process wakes waiters in the others at once.
//
// Layout. $PREFIX/objects/ (0700) holds
//   .guard               lock file of the directory; its first page, mapped
//                        shared, is the directory's wake word (wake_word.h)
//   <encoded name>       one page per object, mapped shared: kind, state
//                        word, and the encoded name (object_names.h)
//   <encoded name>@owner for a mutex: its owner holds an exclusive flock here
// Files are 0600 and opened with O_NOFOLLOW; a directory or file of another
// user is refused.
//
// Lifetime. Every process with a handle holds a shared flock on the object's
// file; the kernel drops it when the process ends, however it ends. Whoever
// opens the file and finds no other holder (an exclusive flock succeeds)
// starts the object afresh and then keeps a shared flock like everyone else.
// The last process to close it (its exclusive flock succeeds) unlinks it.
//
// The guard. "No one holds it, so I start it afresh" and "I was the last, so
// I unlink it" must each be one step against every other open and close:
// otherwise two processes could both start an object afresh (and both miss
// "already exists"), or a newcomer could join a file that the last leaver is
// unlinking. So every open and every last close runs under an exclusive flock
// on .guard, and, inside a process, under the directory's mutex too, since a
// flock belongs to the open file and not to the thread. The guard covers a few
// system calls only, never a wait, and the kernel drops it if its holder dies.
// Converting an object's flock between shared and exclusive is not atomic,
// which is harmless because only guard holders ever convert.
//
// Waking. An event's state word is in its mapped page; a set stores it, then
// bumps the directory's wake word and wakes its futex. Every waiter of every
// process that waits on objects of this prefix sleeps on that one word, so a
// wait on several objects needs one sleep, and a set reaches it at once.
//
// A mutex is owned by a thread; among processes, the owning process holds an
// exclusive flock on the @owner file, which the kernel drops when it dies. A
// release bumps the wake word, but a death cannot, so a wait on a mutex that
// another process holds tests it again every 100 ms as well.
//
// In one process one name is one object, shared by its handles, so a mutex
// knows which of the process's threads owns it, and two handles in one
// process never lock each other out through their flocks.
//
// Locks, taken in this order: the process's object table mutex, then a
// directory's guard. A last close takes the guard only. A forked child shares
// its parent's handles (and their flocks), as an inherited handle would;
// descriptors are close-on-exec, so programs started by exec share nothing.
//
// The objects directory lives in the prefix, so two prefixes never share an
// object and removing a prefix removes its objects.
#include "platform/kernel/named_objects.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/last_error.h"
#include "platform/kernel/object_names.h"
#include "platform/kernel/prefix_root.h"
#include "platform/kernel/wake_word.h"

namespace {

constexpr std::size_t kPageSize = 4096;
constexpr std::uint32_t kObjectMagic = 0x6B764F31u;  // "kvO1"
constexpr const char* kGuardName = ".guard";
constexpr const char* kOwnerSuffix = "@owner";

struct kvObjectPage {
    std::uint32_t magic;
    std::uint32_t kind;
    std::uint32_t signalled;
    std::uint32_t nameLength;
    char name[kPageSize - 4 * sizeof(std::uint32_t)];
};
static_assert(sizeof(kvObjectPage) == kPageSize);

bool IsMutex(kvObjectKind kind) { return kind == kvObjectKind::Mutex; }

int Flock(int descriptor, int operation) {
    int result;
    do {
        result = ::flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Opens (creating) a private file in directory; -1, with error set, when it
// cannot be opened or is not a regular file of this user.
int OpenPrivateFile(int directory, const std::string& name, DWORD& error) {
    int descriptor =
        ::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (descriptor < 0) {
        error = FileErrorFromErrno(errno);
        return -1;
    }
    struct stat info{};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(descriptor);
        error = ERROR_ACCESS_DENIED;
        return -1;
    }
    return descriptor;
}

// Gives a page its space before it is mapped: a page of a sparse file on a
// full file system would be SIGBUS at the first store.
bool AllocatePage(int descriptor, DWORD& error) {
    int result = ::posix_fallocate(descriptor, 0, kPageSize);
    if (result == 0) return true;
    error = FileErrorFromErrno(result);
    return false;
}

// One objects directory, open for the rest of the run.
struct kvObjectDirectory {
    dev_t device = 0;
    ino_t inode = 0;
    int directory = -1;
    int guard = -1;
    std::uint32_t* wakeWord = nullptr;
    std::mutex guardMutex;
};

class kvCGuardLock {
public:
    explicit kvCGuardLock(kvObjectDirectory& directory) : directory(directory), lock(directory.guardMutex) {
        Flock(directory.guard, LOCK_EX);
    }
    ~kvCGuardLock() { Flock(directory.guard, LOCK_UN); }
    kvCGuardLock(const kvCGuardLock&) = delete;
    kvCGuardLock& operator=(const kvCGuardLock&) = delete;

private:
    kvObjectDirectory& directory;
    std::unique_lock<std::mutex> lock;
};

// One named object's files, as this process holds them.
class kvCObjectFile {
public:
    kvCObjectFile(kvObjectDirectory& directory, std::string fileName)
        : directory(directory), fileName(std::move(fileName)) {}
    ~kvCObjectFile() {
        if (descriptor < 0) return;
        kvCGuardLock guard(directory);
        CloseUnderGuard();
    }
    kvCObjectFile(const kvCObjectFile&) = delete;
    kvCObjectFile& operator=(const kvCObjectFile&) = delete;

    // Under the guard. On failure, error says why and the files are closed.
    bool Open(const std::string& encodedName, kvObjectKind wanted, bool initiallySignalled, bool& existed,
              DWORD& error) {
        error = ERROR_GEN_FAILURE;
        descriptor = OpenPrivateFile(directory.directory, fileName, error);
        if (descriptor < 0) return Fail();
        if (Flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            // No other holder: start afresh.
            existed = false;
            if (::ftruncate(descriptor, 0) != 0 || !AllocatePage(descriptor, error) || !Map()) return Fail();
            page->magic = kObjectMagic;
            page->kind = static_cast<std::uint32_t>(wanted);
            page->signalled = initiallySignalled && !IsMutex(wanted) ? 1 : 0;
            page->nameLength = static_cast<std::uint32_t>(encodedName.size());
            std::memcpy(page->name, encodedName.data(), encodedName.size());
            if (Flock(descriptor, LOCK_SH) != 0) return Fail();
        } else {
            if (errno != EWOULDBLOCK || Flock(descriptor, LOCK_SH) != 0) return Fail();
            existed = true;
            struct stat info{};
            if (::fstat(descriptor, &info) != 0 || info.st_size < static_cast<off_t>(kPageSize) || !Map()) return Fail();
            const bool sameName = page->nameLength == encodedName.size() &&
                                  std::memcmp(page->name, encodedName.data(), encodedName.size()) == 0;
            const bool knownKind = page->kind >= static_cast<std::uint32_t>(kvObjectKind::ManualResetEvent) &&
                                   page->kind <= static_cast<std::uint32_t>(kvObjectKind::Mutex);
            if (page->magic != kObjectMagic || !sameName || !knownKind ||
                IsMutex(Kind()) != IsMutex(wanted)) {
                error = ERROR_INVALID_HANDLE;
                return Fail();
            }
        }
        if (IsMutex(Kind())) {
            ownerLock = OpenPrivateFile(directory.directory, fileName + kOwnerSuffix, error);
            if (ownerLock < 0) return Fail();
        }
        return true;
    }

    // Under the guard: the last holder removes the files.
    void CloseUnderGuard() {
        if (descriptor < 0) return;
        if (Flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(directory.directory, fileName.c_str(), 0);
            ::unlinkat(directory.directory, (fileName + kOwnerSuffix).c_str(), 0);
        }
        if (page) ::munmap(page, kPageSize);
        page = nullptr;
        if (ownerLock >= 0) ::close(ownerLock);
        ownerLock = -1;
        ::close(descriptor);
        descriptor = -1;
    }

    kvObjectKind Kind() const { return static_cast<kvObjectKind>(page->kind); }
    std::uint32_t* SignalledWord() const { return &page->signalled; }
    int OwnerLock() const { return ownerLock; }

private:
    bool Map() {
        void* mapped = ::mmap(nullptr, kPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
        if (mapped == MAP_FAILED) return false;
        page = static_cast<kvObjectPage*>(mapped);
        return true;
    }
    bool Fail() {
        CloseUnderGuard();
        return false;
    }

    kvObjectDirectory& directory;
    const std::string fileName;
    int descriptor = -1;
    int ownerLock = -1;
    kvObjectPage* page = nullptr;
};

struct kvObjectEntry {
    std::weak_ptr<kvCSyncObject> object;
    kvObjectKind kind;
};

struct kvProcessObjects {
    std::mutex mutex;
    std::vector<kvObjectDirectory*> directories;  // never freed: wake words stay registered
    std::map<std::pair<kvObjectDirectory*, std::wstring>, kvObjectEntry> objects;
};

kvProcessObjects& Table() {
    static kvProcessObjects* table = new kvProcessObjects;
    return *table;
}

// The objects directory of the current prefix, made when missing (the
// prefix itself never is: ERROR_PATH_NOT_FOUND without it). Under the table
// mutex. Known by its inode, so another spelling of the same prefix finds the
// same directory, and a prefix made anew gets a new one.
kvObjectDirectory* OpenObjectDirectory(kvProcessObjects& table, DWORD& error) {
    const std::string path = PrefixRoot() + "/objects";
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = errno == ENOENT ? ERROR_PATH_NOT_FOUND : FileErrorFromErrno(errno);
        return nullptr;
    }
    int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        error = FileErrorFromErrno(errno);
        return nullptr;
    }
    struct stat info{};
    if (::fstat(descriptor, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(descriptor);
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    if ((info.st_mode & 077) != 0) ::fchmod(descriptor, 0700);
    for (kvObjectDirectory* known : table.directories) {
        if (known->device == info.st_dev && known->inode == info.st_ino) {
            ::close(descriptor);
            return known;
        }
    }
    int guard = OpenPrivateFile(descriptor, kGuardName, error);
    void* mapped = MAP_FAILED;
    if (guard >= 0 && AllocatePage(guard, error))
        mapped = ::mmap(nullptr, kPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, guard, 0);
    if (mapped == MAP_FAILED) {
        if (guard >= 0) ::close(guard);
        ::close(descriptor);
        return nullptr;
    }
    auto* directory = new kvObjectDirectory;
    directory->device = info.st_dev;
    directory->inode = info.st_ino;
    directory->directory = descriptor;
    directory->guard = guard;
    directory->wakeWord = static_cast<std::uint32_t*>(mapped);
    RegisterSharedWakeWord(directory->wakeWord);
    table.directories.push_back(directory);
    return directory;
}

void ForgetClosedObjects(kvProcessObjects& table) {
    for (auto entry = table.objects.begin(); entry != table.objects.end();) {
        if (entry->second.object.expired()) {
            entry = table.objects.erase(entry);
        } else {
            ++entry;
        }
    }
}

}  // namespace

std::shared_ptr<kvCSyncObject> OpenNamedObject(const wchar_t* name, kvObjectKind kind, bool initialState,
                                               bool& existed) {
    existed = false;
    const std::string encoded = name ? EncodeObjectName(name) : std::string();
    if (encoded.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    kvProcessObjects& table = Table();
    std::lock_guard tableLock(table.mutex);
    DWORD error = ERROR_SUCCESS;
    kvObjectDirectory* directory = OpenObjectDirectory(table, error);
    if (!directory) {
        SetLastError(error);
        return nullptr;
    }
    auto key = std::make_pair(directory, std::wstring(name));
    if (auto found = table.objects.find(key); found != table.objects.end()) {
        if (auto live = found->second.object.lock()) {
            if (IsMutex(found->second.kind) != IsMutex(kind)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            existed = true;
            return live;
        }
    }

    std::shared_ptr<kvCSyncObject> object;
    kvObjectKind actualKind;
    {
        kvCGuardLock guard(*directory);
        auto file = std::make_shared<kvCObjectFile>(*directory, ObjectFileName(encoded));
        if (!file->Open(encoded, kind, initialState, existed, error)) {
            SetLastError(error);
            return nullptr;
        }
        actualKind = file->Kind();
        if (IsMutex(actualKind)) {
            auto mutex = std::make_shared<kvCMutex>(file->OwnerLock(), directory->wakeWord, file);
            // A fresh mutex is free unless something outside this scheme
            // holds its owner file; then it counts as taken by another.
            if (!existed && initialState && !mutex->TryTake()) existed = true;
            object = std::move(mutex);
        } else {
            object = std::make_shared<kvCEvent>(file->SignalledWord(), actualKind == kvObjectKind::ManualResetEvent,
                                                directory->wakeWord, file);
        }
    }
    ForgetClosedObjects(table);
    table.objects[std::move(key)] = kvObjectEntry{object, actualKind};
    return object;
}

DWORD NamedMutexOwnerProcess(const wchar_t* name) {
    const std::string encoded = name ? EncodeObjectName(name) : std::string();
    if (encoded.empty()) return 0;
    const std::string path = PrefixRoot() + "/objects/" + ObjectFileName(encoded) + kOwnerSuffix;
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) return 0;
    char text[16] = {};
    struct stat info{};
    ssize_t count = -1;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        count = ::pread(descriptor, text, sizeof text - 1, 0);
    ::close(descriptor);
    DWORD process = 0;
    for (ssize_t i = 0; i < count && text[i] >= '0' && text[i] <= '9'; ++i)
        process = process * 10 + static_cast<DWORD>(text[i] - '0');
    return process;
}
