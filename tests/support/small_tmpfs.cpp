/*
 * Mounts a size-limited tmpfs in a mount namespace of the test's own, so a test can have a full or
 * read-only disk on demand. The constructor stops at the first step that fails, with why set and
 * mounted still false. Fill and Free share one filler file.
 */
#include "tests/support/small_tmpfs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kFiller = "/.filler";

}  // namespace

SmallTmpfs::SmallTmpfs(std::string path, std::size_t bytes)
    : path(std::move(path)), options("size=" + std::to_string(bytes) + ",mode=0700") {
    if (::unshare(CLONE_NEWNS) != 0) {
        why = std::string("no mount namespace of its own (unshare: ") + std::strerror(errno) + ")";
        return;
    }
    // Mounts made here must not reach the rest of the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("cannot make / private (") + std::strerror(errno) + ")";
        return;
    }
    ::mkdir(this->path.c_str(), 0700);
    if (::mount("tmpfs", this->path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why = std::string("cannot mount a tmpfs (") + std::strerror(errno) + ")";
        return;
    }
    mounted = true;
}

SmallTmpfs::~SmallTmpfs() {
    // Detaching works even while files on it are still open.
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
}

void SmallTmpfs::Fill() {
    int file = ::open((path + kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0) return;
    std::vector<char> block(4096, 'x');
    // Each refused write halves the size, from 4096 to 2048 and on down to 1, then 0: the loop
    // ends once not even one byte fits.
    for (std::size_t size = block.size(); size > 0;) {
        if (::write(file, block.data(), size) < 0) size /= 2;  // the last bytes in smaller pieces
    }
    ::close(file);
}

void SmallTmpfs::Free() { ::unlink((path + kFiller).c_str()); }

bool SmallTmpfs::SetReadOnly(bool readOnly) {
    // A remount replaces the flags, so the first mount's are given again.
    unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", path.c_str(), "tmpfs", flags, options.c_str()) == 0;
}
