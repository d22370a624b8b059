// Reading and saving registry.reg.
//
// Every registry call is one read-modify-write of the whole file under an
// exclusive flock on registry.reg.lock: the file is read again under the
// lock each time, so values another process saved a moment ago are kept, and
// no two saves interleave. The lock file is separate because a save replaces
// registry.reg by rename, and a lock on the old inode would guard nothing.
// Each call opens the lock file anew, so threads of one process exclude each
// other too (a flock belongs to the open file). A transaction holds the lock
// and one parsed copy across many calls of its thread and saves once.
//
// A save writes registry.reg.tmp, created new and private (O_EXCL, so a file
// someone put there is never written through or renamed into place), fsyncs
// it, renames it over registry.reg and fsyncs the directory: a crash at any
// point leaves the old file or the new one, never a torn one.
//
// Outside input. registry.reg is opened without blocking and read only when
// fstat finds a regular file of at most 16 MB; the lock file is used only when
// it is a regular file of this user. A file that does not parse, or is not a
// regular file, or is larger than that, is never overwritten: it is renamed
// to registry.reg.bad (or .bad.1, .bad.2 ... when that is taken), a debug
// line says so, and the call goes on with an empty registry, so defaults
// apply. A file that cannot be read at all (permissions, I/O) fails the call
// instead, and nothing is written.
#include "platform/storage/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/kernel/debug_output.h"
#include "platform/kernel/descriptor.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/text.h"
#include "platform/storage/bounded_file.h"
#include "platform/storage/prefix.h"

namespace {

// A failure of the system call that set errno, said in the system's words.
LSTATUS SystemFailure(int error, std::string& failure) {
    failure = std::strerror(error);
    return static_cast<LSTATUS>(FileErrorFromErrno(error));
}

LSTATUS Failure(LSTATUS status, const char* what, std::string& failure) {
    failure = what;
    return status;
}

// Opens the lock file, made new when missing. One that is not a regular file
// of this user (put there by someone else) is removed and made anew, so it
// can neither block nor redirect anything.
int OpenLockFile(const std::string& path, LSTATUS& status, std::string& failure) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
        if (descriptor >= 0) {
            struct stat info{};
            if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
                return descriptor;
            ::close(descriptor);
        } else if (errno != ELOOP && errno != ENXIO && errno != EISDIR) {
            status = SystemFailure(errno, failure);
            return -1;
        }
        NKDbgPrintfW(L"[DGPS] registry: %s is not this user's own file; made anew\n",
                     Utf8ToWide(path).c_str());
        if (::unlink(path.c_str()) != 0) break;
    }
    status = Failure(ERROR_ACCESS_DENIED, "registry.reg.lock is not the user's own file", failure);
    return -1;
}

int LockExclusive(int descriptor) {
    int locked;
    do {
        locked = ::flock(descriptor, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    return locked;
}

// Under the lock: moves the unusable file out of the way, never over another
// kept file.
void SetAside(const std::string& path, const std::string& problem) {
    std::string kept = path + ".bad";
    struct stat info{};
    for (int suffix = 1; ::lstat(kept.c_str(), &info) == 0; ++suffix) kept = path + ".bad." + std::to_string(suffix);
    if (::rename(path.c_str(), kept.c_str()) != 0) kept = "nowhere (" + std::string(std::strerror(errno)) + ")";
    NKDbgPrintfW(L"[DGPS] registry: %s cannot be read (%s); kept as %s, defaults used\n", Utf8ToWide(path).c_str(),
                 Utf8ToWide(problem).c_str(), Utf8ToWide(kept).c_str());
}

enum class kvEReadOutcome { Read, Missing, Unusable, Failed };

// The whole file, when it is a regular file of a registry's size. Unusable,
// with problem saying why, for anything else that is there.
kvEReadOutcome ReadRegistryText(const std::string& path, std::string& text, std::string& problem, int& error) {
    switch (ReadBoundedFile(AT_FDCWD, path, kLargestRegistryFile, false, text, error)) {
        case kvEBoundedRead::Read:
            return kvEReadOutcome::Read;
        case kvEBoundedRead::Missing:
            return kvEReadOutcome::Missing;
        case kvEBoundedRead::NotRegular:
            problem = error == 0 ? "not a regular file" : std::strerror(error);
            return kvEReadOutcome::Unusable;
        case kvEBoundedRead::TooLarge:
            problem = "larger than 16 MB";
            return kvEReadOutcome::Unusable;
        case kvEBoundedRead::Failed:
            break;
    }
    return kvEReadOutcome::Failed;
}

bool WriteAll(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) {
            errno = ENOSPC;
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

LSTATUS SaveAtomically(const std::string& directory, const std::string& path, const std::string& text,
                       std::string& failure) {
    const std::string temporary = path + ".tmp";
    // Under the lock no save of ours is using it: whatever is there is left
    // from a killed save or was put there by someone else.
    ::unlink(temporary.c_str());
    {
        kvCDescriptor file(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
        if (file.Get() < 0) return SystemFailure(errno, failure);
        if (!WriteAll(file.Get(), text) || ::fsync(file.Get()) != 0 || ::close(file.Release()) != 0) {
            LSTATUS error = SystemFailure(errno, failure);
            ::unlink(temporary.c_str());
            return error;
        }
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        LSTATUS error = SystemFailure(errno, failure);
        ::unlink(temporary.c_str());
        return error;
    }
    kvCDescriptor parent(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.Get() >= 0) ::fsync(parent.Get());
    return ERROR_SUCCESS;
}

}  // namespace

// The lock and one parsed copy of the file.
struct kvCRegistryTransaction::State {
    std::string directory = PrefixRoot();
    std::string path = directory + "/registry.reg";
    int lock = -1;
    kvRegistryDocument document;
    LSTATUS status = ERROR_SUCCESS;  // why the file could not be locked or read
    std::string failure;
    bool changed = false;

    State() = default;
    ~State() {
        if (lock >= 0) ::close(lock);  // lets the lock go
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Takes the lock and reads the file.
    void Load() {
        lock = OpenLockFile(path + ".lock", status, failure);
        if (lock < 0) return;
        if (LockExclusive(lock) != 0) {
            status = SystemFailure(errno, failure);
            return;
        }
        std::string text, problem;
        int error = 0;
        switch (ReadRegistryText(path, text, problem, error)) {
            case kvEReadOutcome::Missing:
                return;
            case kvEReadOutcome::Failed:
                status = SystemFailure(error, failure);
                return;
            case kvEReadOutcome::Unusable:
                SetAside(path, problem);
                return;
            case kvEReadOutcome::Read:
                if (!ParseRegistryFile(text, document, problem)) {
                    SetAside(path, problem);
                    document = kvRegistryDocument{};
                }
                for (const std::string& what : document.unreadable)
                    NKDbgPrintfW(L"[DGPS] registry: %s %s, its default used\n", Utf8ToWide(path).c_str(),
                                 Utf8ToWide(what).c_str());
                return;
        }
    }

    LSTATUS Save() {
        if (status != ERROR_SUCCESS || !changed) return status;
        changed = false;
        return status = SaveAtomically(directory, path, WriteRegistryFile(document), failure);
    }
};

namespace {

thread_local kvCRegistryTransaction::State* currentTransaction = nullptr;

}  // namespace

kvCRegistryTransaction::kvCRegistryTransaction() {
    if (currentTransaction) return;
    state = std::make_unique<State>();
    state->Load();
    currentTransaction = state.get();
}

kvCRegistryTransaction::~kvCRegistryTransaction() {
    if (state) currentTransaction = nullptr;
}

LSTATUS kvCRegistryTransaction::Commit() {
    if (!state) return ERROR_SUCCESS;
    return state->Save();
}

const std::string& kvCRegistryTransaction::FailureText() const {
    static const std::string none;
    return state ? state->failure : none;
}

LSTATUS EditRegistryFile(const std::function<LSTATUS(kvRegistryDocument& document, bool& changed)>& edit) {
    if (kvCRegistryTransaction::State* transaction = currentTransaction) {
        if (transaction->status != ERROR_SUCCESS) return transaction->status;
        bool changed = false;
        LSTATUS result = edit(transaction->document, changed);
        if (result == ERROR_SUCCESS && changed) transaction->changed = true;
        return result;
    }
    kvCRegistryTransaction::State single;
    single.Load();
    if (single.status != ERROR_SUCCESS) return single.status;
    LSTATUS result = edit(single.document, single.changed);
    if (result != ERROR_SUCCESS) return result;
    return single.Save();
}
