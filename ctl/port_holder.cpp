/*
 * Finds the process that holds a flock on a port and words it for a message. PortHolder matches
 * the file's device and inode numbers against /proc/locks, and InUseReason adds the name from
 * /proc. The result is a snapshot: the holder may exit in between, and ProcessName then returns an
 * empty string.
 */
#include "ctl/port_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace ctl {

namespace {

// "00:19:5" (major and minor in hex, inode in decimal) as /proc/locks gives it.
bool SameFile(const std::string& field, const struct stat& info) {
    unsigned fileMajor = 0, fileMinor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(field.c_str(), "%x:%x:%llu", &fileMajor, &fileMinor, &inode) != 3) return false;
    // For "00:19:5" this compares major 0, minor 25 and inode 5.
    return fileMajor == major(info.st_dev) && fileMinor == minor(info.st_dev) && inode == info.st_ino;
}

}  // namespace

// 1: FLOCK  ADVISORY  WRITE 1234 00:19:5 0 EOF
// 1: -> FLOCK  ADVISORY  WRITE 1240 00:19:5 0 EOF   (a waiter: skipped)
std::optional<int> PortHolder(const std::string& hostPath) {
    struct stat info {};
    // stat follows symbolic links, so a linked port is matched by the device behind it.
    if (::stat(hostPath.c_str(), &info) != 0) return std::nullopt;
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, file;
        int pid = 0;
        if (!(fields >> number >> kind) || kind == "->" || kind != "FLOCK") continue;
        if (!(fields >> mode >> access >> pid >> file)) continue;
        if (SameFile(file, info)) return pid;
    }
    return std::nullopt;
}

std::string ProcessName(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    // The kernel cuts this name to 15 characters, so an entry of kProgramNames has to be in that
    // form to match.
    std::getline(comm, name);
    return name;
}

bool IsProgram(const std::string& processName) {
    for (const char* name : kProgramNames)
        if (processName == name) return true;
    return false;
}

std::string InUseReason(std::optional<int> pid) {
    if (!pid) return "in use by another program";
    const std::string name = ProcessName(*pid);
    const std::string holder = IsProgram(name) ? name : "another program";
    return "in use by " + holder + " (pid " + std::to_string(*pid) + ")";
}

}  // namespace ctl
