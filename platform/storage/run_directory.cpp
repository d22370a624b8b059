/*
 * Works out which run-time folder belongs to the prefix, opens it only when it is private, and
 * replaces small files in it by rename. Writers go through OpenEnsuredRunDirectory, which tries
 * the XDG folder and falls back to the prefix's own; readers take RunDirectoryCandidates and pass
 * each to OpenRunFolder. Checks are made on open descriptors and later steps work relative to
 * them, so the folder checked is the folder used. Two notes shared by the whole process remember
 * the last problem said, so a repeated failure does not flood the debug output.
 */
#include "platform/storage/run_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/kernel/debug_output.h"
#include "platform/kernel/descriptor.h"
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"

namespace {

constexpr std::size_t kNameStemLength = 32;

// Links and relative parts are resolved so that different spellings of one prefix hash to the same
// folder name; when that fails, the path is only tidied as text.
std::string AbsolutePrefix() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(PrefixRoot()), error);
    if (error) path = std::filesystem::absolute(PrefixRoot(), error).lexically_normal();
    return path.string();
}

// 64-bit FNV-1a, wrapping on overflow. The result is part of the folder name, so writer and
// readers must compute it alike.
std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string UnderXdgRuntime(const std::string& runtime) {
    return runtime + "/ostrel/" + RunDirectoryName(AbsolutePrefix());
}

// Why the folder open as descriptor is not private; empty when it is.
std::string PrivacyProblem(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return "is not a folder";
    if (info.st_uid != ::geteuid()) return "belongs to user " + std::to_string(info.st_uid);
    // Any bit for group or others counts: 0750 & 077 leaves 050 and is refused, 0700 leaves 0 and
    // passes.
    if ((info.st_mode & 077) != 0) {
        char mode[64];
        std::snprintf(mode, sizeof mode, "is open to group or others (mode %04o)",
                      static_cast<unsigned>(info.st_mode & 07777));
        return mode;
    }
    return {};
}

// name (relative to folder, or a path when folder is AT_FDCWD) opened as a
// private folder; -1 and problem empty when it does not exist.
int OpenPrivate(int folder, const std::string& name, std::string& problem) {
    problem.clear();
    const int descriptor = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        // Kept before fstatat can overwrite it. That second look is needed because a link opened
        // with O_DIRECTORY and O_NOFOLLOW may report ENOTDIR, just as a plain file does.
        const int error = errno;
        struct stat info {};
        if (error == ENOENT) return -1;
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
            problem = "is a link";
        else if (error == ENOTDIR)
            problem = "is not a folder";
        else
            problem = std::strerror(error);
        return -1;
    }
    problem = PrivacyProblem(descriptor);
    if (problem.empty()) return descriptor;
    ::close(descriptor);
    return -1;
}

// As OpenPrivate, made 0700 first when missing.
int MakePrivate(int folder, const std::string& name, std::string& problem) {
    // EEXIST is no failure, but the folder found may be anyone's, so OpenPrivate still checks it.
    // Only the last component is made; a missing parent is an error.
    if (::mkdirat(folder, name.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = std::strerror(errno);
        return -1;
    }
    const int descriptor = OpenPrivate(folder, name, problem);
    if (descriptor < 0 && problem.empty()) problem = "vanished";
    return descriptor;
}

std::string PrefixRun() { return PrefixRoot() + "/run"; }

// Opens path/ostrel then its folder for this prefix (both made with make).
int OpenUnderRuntime(const std::string& base, const std::string& name, bool make, std::string& problem) {
    auto open = [make](int folder, const std::string& path, std::string& why) {
        return make ? MakePrivate(folder, path, why) : OpenPrivate(folder, path, why);
    };
    kvCDescriptor parent(open(AT_FDCWD, base, problem));
    if (parent.Get() < 0) {
        if (!problem.empty()) problem = base + " " + problem;
        return -1;
    }
    // Opened relative to the checked parent, so swapping the path in between cannot lead
    // elsewhere. An empty problem is passed on as it is, since it means "does not exist".
    const int folder = open(parent.Get(), name, problem);
    if (folder < 0 && !problem.empty()) problem = base + "/" + name + " " + problem;
    return folder;
}

// Says a problem in the debug output when it is not the one said last.
class kvCProblemNote {
public:
    // An empty problem prints nothing but resets the memory: A, A, empty, A prints A twice.
    void Note(const std::string& problem) {
        std::lock_guard lock(mutex);
        if (problem == said) return;
        said = problem;
        if (!problem.empty()) NKDbgPrintfW(L"[DGPS] status: %s\n", Utf8ToWide(problem).c_str());
    }

private:
    std::mutex mutex;
    std::string said;
};

// Two notes, because a refused runtime folder and a successful write to the fallback can occur in
// one call; with a single note the success would clear the problem and it would be said again each
// time.
kvCProblemNote runtimeFolderNote;
kvCProblemNote publishNote;

}  // namespace

std::string RunDirectoryName(const std::string& prefix) {
    std::string stem = std::filesystem::path(prefix).filename().string();
    for (char& c : stem) {
        // Works on bytes, so each byte of a non-ASCII letter becomes '_' and the cut below cannot
        // split a character. "/home/u/my.radio" gives "my_radio-" and the hash.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_';
        if (!plain) c = '_';
    }
    if (stem.size() > kNameStemLength) stem.resize(kNameStemLength);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = (stem.empty() ? "prefix" : stem) + '-';
    const std::uint64_t hash = Fnv1a(prefix);
    // Sixteen digits, highest first, leading zeros kept, so the name is at most 32 + 1 + 16 = 49
    // bytes.
    for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 0xF];
    return name;
}

std::string RunDirectory() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return UnderXdgRuntime(runtime);
    return PrefixRoot() + "/run";
}

std::vector<std::string> RunDirectoryCandidates() {
    std::vector<std::string> candidates{RunDirectory()};
    // Either way $PREFIX/run comes last, as the writer's fallback. For uid 1000 without the
    // variable, the folder under /run/user/1000 is put ahead of it.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); !runtime || !*runtime)
        candidates.insert(candidates.begin(), UnderXdgRuntime("/run/user/" + std::to_string(::geteuid())));
    else
        candidates.push_back(PrefixRoot() + "/run");
    return candidates;
}

int OpenRunFolder(const std::string& directory, std::string& problem) {
    // An exact text comparison: any other spelling is split into parent and name, and both must
    // then be private.
    if (directory == PrefixRun()) {
        const int folder = OpenPrivate(AT_FDCWD, directory, problem);
        if (!problem.empty()) problem = directory + " " + problem;
        return folder;
    }
    const std::filesystem::path path(directory);
    return OpenUnderRuntime(path.parent_path().string(), path.filename().string(), false, problem);
}

int OpenEnsuredRunDirectory(std::string& directory) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::string problem;
        const int folder =
            OpenUnderRuntime(std::string(runtime) + "/ostrel", RunDirectoryName(AbsolutePrefix()), true, problem);
        if (folder >= 0) {
            // Forgets the earlier problem, so that it is said again if it comes back.
            runtimeFolderNote.Note({});
            directory = RunDirectory();
            return folder;
        }
        runtimeFolderNote.Note(problem + "; status.json goes to " + PrefixRun() + " instead");
    }
    // Set before anything can fail, since Publish names this folder in its message.
    directory = PrefixRun();
    struct stat prefix {};
    if (::stat(PrefixRoot().c_str(), &prefix) != 0 || !S_ISDIR(prefix.st_mode)) return -1;
    std::string problem;
    const int folder = MakePrivate(AT_FDCWD, directory, problem);
    // A folder can be refused without any system call failing, so errno is given a definite value
    // here.
    if (folder < 0) errno = EACCES;
    return folder;
}

bool EnsureRunDirectory(std::string& directory) {
    kvCDescriptor folder(OpenEnsuredRunDirectory(directory));
    return folder.Get() >= 0;
}

bool ReplaceFileAtomically(const std::string& directory, const std::string& name, const std::string& text) {
    kvCDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return folder.Get() >= 0 && ReplaceFileIn(folder.Get(), name, text);
}

bool ReplaceFileIn(int folder, const std::string& name, const std::string& text) {
    static std::atomic<unsigned> serial{0};
    // The process id keeps processes apart and the counter threads, as in ".status.json.4711.0".
    // Being in the same folder, the file can be renamed into place.
    const std::string temporary =
        "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(serial.fetch_add(1));
    kvCDescriptor file(
        ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.Get() < 0) return false;
    bool written = true;
    for (std::size_t at = 0; written && at < text.size();) {
        const ssize_t count = ::write(file.Get(), text.data() + at, text.size() - at);
        if (count > 0) at += static_cast<std::size_t>(count);
        // A short write goes on from at and EINTR tries again; a count of 0 ends the loop as a
        // failure.
        written = count > 0 || (count < 0 && errno == EINTR);
    }
    // A run-state file does not outlive the run, so it is not fsync'd: a
    // reader needs only the rename, which never shows a torn file.
    if (!written || ::close(file.Release()) != 0 ||
        ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        // Saved because unlinkat may change errno, which callers read for the reason.
        const int error = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        errno = error;
        return false;
    }
    return true;
}

kvCRunFileWriter::~kvCRunFileWriter() {
    if (folder >= 0) ::close(folder);
}

bool kvCRunFileWriter::Publish(const std::string& name, const std::string& text) {
    // The kept folder first; when a write there fails, the folder is checked
    // (and made) again and the write tried once more.
    std::lock_guard lock(mutex);
    // On the first call folder is -1, so this is skipped and the folder is opened below.
    if (folder >= 0 && ReplaceFileIn(folder, name, text)) {
        publishNote.Note({});
        return true;
    }
    if (folder >= 0) ::close(folder);
    std::string directory;
    // May be a different folder than before, for example $PREFIX/run once the runtime folder is no
    // longer private. On failure folder stays -1 and the next call starts afresh.
    folder = OpenEnsuredRunDirectory(directory);
    if (folder < 0) {
        publishNote.Note(name + " could not be written: " + directory + " is missing or not private");
        return false;
    }
    if (!ReplaceFileIn(folder, name, text)) {
        publishNote.Note(name + " could not be written: " + std::strerror(errno));
        return false;
    }
    publishNote.Note({});
    return true;
}

// A new writer each time, so the folder is checked on every call; publishNote outlives it and
// still holds back repeats.
bool PublishRunFile(const std::string& name, const std::string& text) {
    kvCRunFileWriter writer;
    return writer.Publish(name, text);
}
