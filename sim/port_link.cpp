/*
 * Publishes a path under a second name as a symbolic link and takes it down again. Create first
 * checks what stands at that name, then swaps the new link in, and records both paths only once
 * the swap has succeeded. Remove relies on those records to tell its own link from another's.
 */
#include "sim/port_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {

std::string ReadLink(const std::string& path) {
    char buffer[4096];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    // readlink cuts a long target without an error, so a full buffer counts as a failure.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

bool PortLink::Create(const std::string& linkPath, const std::string& targetPath, std::string& error) {
    struct stat status {};
    if (::lstat(linkPath.c_str(), &status) == 0 && !S_ISLNK(status.st_mode)) {
        error = "cannot link '" + linkPath + "': it exists and is not a symbolic link";
        return false;
    }
    // Made aside and renamed over the old link, so the path is never missing
    // or half made for a client that opens it meanwhile.
    const std::string aside = linkPath + ".ostrel-sim-" + std::to_string(::getpid());
    ::unlink(aside.c_str());
    if (::symlink(targetPath.c_str(), aside.c_str()) != 0) {
        error = "cannot link '" + linkPath + "': " + std::strerror(errno);
        return false;
    }
    if (::rename(aside.c_str(), linkPath.c_str()) != 0) {
        error = "cannot link '" + linkPath + "': " + std::strerror(errno);
        ::unlink(aside.c_str());
        return false;
    }
    link = linkPath;
    target = targetPath;
    return true;
}

void PortLink::Remove() {
    // Nothing was created, or it was removed earlier; the destructor's call then does nothing.
    if (link.empty()) return;
    if (ReadLink(link) == target) ::unlink(link.c_str());
    link.clear();
}

}  // namespace sim
