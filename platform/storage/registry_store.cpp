// Reading and saving registry.reg.
//
// Every registry call is one read-modify-write of the whole file under an
// exclusive flock on registry.reg.lock: the file is read again under the
// lock each time, so values another process saved a moment ago are kept, and
// no two saves interleave. The lock file is separate because a save replaces
// registry.reg by rename, and a lock on the old inode would guard nothing.
// Each call opens the lock file anew, so threads of one process exclude each
// other too (a flock belongs to the open file).
//
// A save writes registry.reg.tmp, fsyncs it, renames it over registry.reg and
// fsyncs the directory: a crash at any point leaves the old file or the new
// one, never a torn one.
//
// A file that does not parse is never overwritten: it is renamed to
// registry.reg.bad (or .bad.1, .bad.2 ... when that is taken), a debug line
// says so, and the call goes on with an empty registry, so defaults apply. A
// file that cannot be read at all (permissions, I/O) fails the call instead,
// and nothing is written.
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
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"

namespace {

LSTATUS ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
        case ELOOP:
            return ERROR_ACCESS_DENIED;
        default:
            return ERROR_GEN_FAILURE;
    }
}

// The whole file; ERROR_FILE_NOT_FOUND when there is none.
LSTATUS ReadWholeFile(const std::string& path, std::string& text) {
    kvCDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) return ErrorFromErrno(errno);
    text.clear();
    char buffer[8192];
    for (;;) {
        ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return ErrorFromErrno(errno);
        if (count == 0) return ERROR_SUCCESS;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

bool WriteAll(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

LSTATUS SaveAtomically(const std::string& directory, const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        kvCDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (file.Get() < 0) return ErrorFromErrno(errno);
        if (!WriteAll(file.Get(), text) || ::fsync(file.Get()) != 0) {
            ::unlink(temporary.c_str());
            return ERROR_GEN_FAILURE;
        }
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        LSTATUS error = ErrorFromErrno(errno);
        ::unlink(temporary.c_str());
        return error;
    }
    kvCDescriptor parent(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.Get() >= 0) ::fsync(parent.Get());
    return ERROR_SUCCESS;
}

// Under the lock: moves the unreadable file out of the way, never over
// another kept file.
void SetAside(const std::string& path, const std::string& problem) {
    std::string kept = path + ".bad";
    struct stat info{};
    for (int suffix = 1; ::lstat(kept.c_str(), &info) == 0; ++suffix) kept = path + ".bad." + std::to_string(suffix);
    if (::rename(path.c_str(), kept.c_str()) != 0) kept = "nowhere (" + std::string(std::strerror(errno)) + ")";
    NKDbgPrintfW(L"[DGPS] registry: %s cannot be read (%s); kept as %s, defaults used\n", Utf8ToWide(path).c_str(),
                 Utf8ToWide(problem).c_str(), Utf8ToWide(kept).c_str());
}

}  // namespace

LSTATUS EditRegistryFile(const std::function<LSTATUS(kvRegistryDocument& document, bool& changed)>& edit) {
    const std::string directory = PrefixRoot();
    const std::string path = directory + "/registry.reg";
    kvCDescriptor lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.Get() < 0) return ErrorFromErrno(errno);
    int locked;
    do {
        locked = ::flock(lock.Get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return ERROR_GEN_FAILURE;
    // The lock goes with the descriptor, after any save below.

    kvRegistryDocument document;
    std::string text;
    LSTATUS read = ReadWholeFile(path, text);
    if (read == ERROR_SUCCESS) {
        std::string problem;
        if (!ParseRegistryFile(text, document, problem)) {
            SetAside(path, problem);
            document = kvRegistryDocument{};
        }
    } else if (read != ERROR_FILE_NOT_FOUND) {
        return read;
    }

    bool changed = false;
    LSTATUS result = edit(document, changed);
    if (result != ERROR_SUCCESS || !changed) return result;
    return SaveAtomically(directory, path, WriteRegistryFile(document));
}
