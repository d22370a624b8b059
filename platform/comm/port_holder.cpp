/*
 * Finds which process holds a lock on a port's device node by matching the node's device numbers
 * and inode against the lines of /proc/locks, and reads a process's name from /proc.
 */
#include "platform/comm/port_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/storage/prefix.h"

namespace {

// "00:1b:13" in a /proc/locks line: the node's file system (major and minor
// in hex) and its inode.
std::string NodeKey(const struct stat& node) {
    // Major 0, minor 27 and inode 13 give "00:1b:13": the device numbers in hex, the inode in
    // decimal.
    char key[64];
    std::snprintf(key, sizeof key, "%02x:%02x:%llu", major(node.st_dev), minor(node.st_dev),
                  static_cast<unsigned long long>(node.st_ino));
    return key;
}

}  // namespace

DWORD kvGetPortLockHolder(LPCWSTR portName) {
    // stat follows links, so the key describes the device node itself and not the link that leads
    // to it.
    const std::string hostPath = PortNameToHost(portName);
    struct stat node {};
    if (hostPath.empty() || ::stat(hostPath.c_str(), &node) != 0) return 0;
    const std::string key = NodeKey(node);
    const DWORD self = static_cast<DWORD>(::getpid());
    // 1: FLOCK  ADVISORY  WRITE 744 00:1b:13 0 EOF
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, node;
        long long pid = 0;
        if (!(fields >> number >> kind)) continue;
        if (kind == "->") continue;  // a process waiting for the lock, not holding it
        if (!(fields >> mode >> access >> pid >> node)) continue;
        // This process's own lock is passed over, so only another holder is reported. For a node
        // with key 00:1b:13, the sample line above returns 744.
        if (node == key && pid > 0 && static_cast<DWORD>(pid) != self) return static_cast<DWORD>(pid);
    }
    return 0;
}

// If the process has gone, the file does not open and the name stays empty.
std::string kvGetProcessName(DWORD pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

bool kvIsProgramName(const std::string& processName) {
    for (const char* name : kProgramNames)
        if (processName == name) return true;
    return false;
}
