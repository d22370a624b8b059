#include "platform/storage/run_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "platform/kernel/descriptor.h"
#include "platform/storage/prefix.h"

namespace {

constexpr std::size_t kNameStemLength = 32;

std::string AbsolutePrefix() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(PrefixRoot()), error);
    if (error) path = std::filesystem::absolute(PrefixRoot(), error).lexically_normal();
    return path.string();
}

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

// A directory of this user that nobody else may enter, made 0700 when missing.
bool PrivateDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

std::string RunDirectoryName(const std::string& prefix) {
    std::string stem = std::filesystem::path(prefix).filename().string();
    for (char& c : stem) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_';
        if (!plain) c = '_';
    }
    if (stem.size() > kNameStemLength) stem.resize(kNameStemLength);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = (stem.empty() ? "prefix" : stem) + '-';
    const std::uint64_t hash = Fnv1a(prefix);
    for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 0xF];
    return name;
}

std::string RunDirectory() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return UnderXdgRuntime(runtime);
    return PrefixRoot() + "/run";
}

std::vector<std::string> RunDirectoryCandidates() {
    std::vector<std::string> candidates{RunDirectory()};
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); !runtime || !*runtime)
        candidates.insert(candidates.begin(), UnderXdgRuntime("/run/user/" + std::to_string(::geteuid())));
    else
        candidates.push_back(PrefixRoot() + "/run");
    return candidates;
}

bool EnsureRunDirectory(std::string& directory) {
    directory = RunDirectory();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        if (!PrivateDirectory(std::string(runtime) + "/ostrel")) return false;
    } else {
        struct stat prefix {};
        if (::stat(PrefixRoot().c_str(), &prefix) != 0 || !S_ISDIR(prefix.st_mode)) return false;
    }
    return PrivateDirectory(directory);
}

bool ReplaceFileAtomically(const std::string& directory, const std::string& name, const std::string& text) {
    static std::atomic<unsigned> serial{0};
    kvCDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.Get() < 0) return false;
    const std::string temporary =
        "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(serial.fetch_add(1));
    kvCDescriptor file(
        ::openat(folder.Get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.Get() < 0) return false;
    bool written = true;
    for (std::size_t at = 0; written && at < text.size();) {
        const ssize_t count = ::write(file.Get(), text.data() + at, text.size() - at);
        if (count > 0) at += static_cast<std::size_t>(count);
        written = count > 0 || (count < 0 && errno == EINTR);
    }
    if (!written || ::fsync(file.Get()) != 0 ||
        ::renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0) {
        ::unlinkat(folder.Get(), temporary.c_str(), 0);
        return false;
    }
    return true;
}
