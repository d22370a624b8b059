/*
 * Makes the prefix directory tree usable and maps names of the device onto host paths inside it.
 * EnsurePrefix takes the root, then its folders, through UsePrivateDirectory, which creates each
 * one or checks its owner and mode, and brings the catalogue copy up to date last.
 * DevicePathToHost and PortNameToHost only compute strings and do not look at the disk. The state
 * shared between threads is the list of added port paths, which has its own lock.
 */
#include "platform/storage/prefix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <vector>

#include "platform/kernel/debug_output.h"
#include "platform/kernel/descriptor.h"
#include "platform/kernel/text.h"
#include "platform/storage/catalogue_copy.h"

namespace {

// Exactly "1" counts; unset, empty or "yes" leaves sharing off. The variable is read again at each
// call.
bool SharedPrefixAllowed() {
    const char* allow = std::getenv("OSTREL_ALLOW_SHARED_PREFIX");
    return allow && std::string_view(allow) == "1";
}

// Reads errno, so call it directly after the call that failed.
std::string SystemProblem(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// The folders above the prefix, made 0700 where missing.
void MakeParentDirectories(const std::string& path) {
    // The search starts at 1 to skip the leading slash: "/a/b/c" makes "/a" and "/a/b" and leaves
    // "/a/b/c" to UsePrivateDirectory. Results are ignored because existing folders fail here too;
    // a real failure shows when the prefix itself is made.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

// A folder of the prefix (or the prefix itself): made 0700 when missing, and
// made by another start a moment ago is as good. One of another user is
// refused unless sharing is allowed; one of the user's own that group or
// others may write loses those bits.
bool UsePrivateDirectory(const std::string& path, std::string& problem) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = SystemProblem("cannot create", path);
        return false;
    }
    // EEXIST is also what mkdir says of a plain file; O_DIRECTORY turns that away. The owner check
    // and the mode change then go through this one descriptor, so both concern the same directory
    // even if the path is renamed meanwhile.
    kvCDescriptor directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info{};
    if (directory.Get() < 0 || ::fstat(directory.Get(), &info) != 0) {
        problem = SystemProblem("cannot use", path);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        if (!SharedPrefixAllowed()) {
            problem = path + " belongs to another user (uid " + std::to_string(info.st_uid) +
                      "); set OSTREL_ALLOW_SHARED_PREFIX=1 to use it anyway";
            return false;
        }
        NKDbgPrintfW(L"[DGPS] prefix: %s belongs to uid %u, used as it is (OSTREL_ALLOW_SHARED_PREFIX=1)\n",
                     Utf8ToWide(path).c_str(), static_cast<unsigned>(info.st_uid));
        return true;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !SharedPrefixAllowed()) {
        // 07777 drops the file type bits and keeps setgid and the like: 0775 becomes 0755, 02777
        // becomes 02755.
        const mode_t mode = info.st_mode & 07777 & ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
        if (::fchmod(directory.Get(), mode) == 0) {
            NKDbgPrintfW(L"[DGPS] prefix: %s was writable by group or others; made %04o\n", Utf8ToWide(path).c_str(),
                         static_cast<unsigned>(mode));
        } else {
            NKDbgPrintfW(L"[DGPS] prefix: %s is writable by group or others and cannot be changed (%s)\n",
                         Utf8ToWide(path).c_str(), Utf8ToWide(std::strerror(errno)).c_str());
        }
    }
    return true;
}

// Device paths given to a tool on its command line, which open as ports of
// their own name.
std::mutex devicePathPortsLock;
std::vector<std::string> devicePathPorts;

// The comparison is exact, letter case included. Empty means no such port was added.
std::string DevicePathPort(const wchar_t* portName) {
    std::lock_guard lock(devicePathPortsLock);
    for (const std::string& path : devicePathPorts)
        if (MultiByteToWide(path) == portName) return path;
    return {};
}

}  // namespace

void AddDevicePathPort(const std::string& path) {
    std::lock_guard lock(devicePathPortsLock);
    devicePathPorts.push_back(path);
}

BOOL EnsurePrefix(std::string_view bundledCatalogue, std::string* problem) {
    return EnsurePrefix(bundledCatalogue, {}, problem);
}

BOOL EnsurePrefix(std::string_view bundledCatalogue, std::string_view earlierCatalogueHashes, std::string* problem) {
    std::string why;
    // Every failure leaves through here, with the reason already in why.
    auto fail = [&] {
        if (problem) *problem = why;
        return FALSE;
    };
    const std::string root = PrefixRoot();
    MakeParentDirectories(root);
    if (!UsePrivateDirectory(root, why)) return fail();
    for (const char* folder : {"/MyDevice", "/Windows", "/objects", "/dosdevices"})
        if (!UsePrivateDirectory(root + folder, why)) return fail();
    // Kept by a tool that reports the status; only checked here.
    const std::string run = root + "/run";
    struct stat info{};
    // UsePrivateDirectory would create the folder, so lstat asks first and a missing one stays
    // missing.
    if (::lstat(run.c_str(), &info) == 0 && !UsePrivateDirectory(run, why)) return fail();
    // Comes after the folders because the copy lives in Windows/.
    if (!UpdateCatalogueCopy(root + "/Windows", bundledCatalogue, earlierCatalogueHashes, why)) return fail();
    return TRUE;
}

std::string DevicePathToHost(const wchar_t* devicePath) {
    if (!devicePath) return {};
    std::string path = PrefixRoot();
    std::wstring component;
    // Appends the collected component to path. An empty one adds nothing, so leading, doubled and
    // trailing separators vanish: "\MyDevice\\a" gives $PREFIX/MyDevice/a, and "\" alone gives the
    // prefix itself.
    auto flush = [&]() -> bool {
        if (component.empty()) return true;
        if (component == L"." || component == L"..") return false;
        path += '/';
        path += WideToUtf8(component);
        component.clear();
        return true;
    };
    for (const wchar_t* at = devicePath; *at; ++at) {
        if (*at == L'\\' || *at == L'/') {
            if (!flush()) return {};
        } else {
            component += *at;
        }
    }
    // The last component has no separator behind it, so it is still waiting here.
    if (!flush()) return {};
    return path;
}

std::string PortNameToHost(const wchar_t* portName) {
    if (!portName) return {};
    // Added paths go first, since they would fail the "COMn:" test below.
    if (std::string path = DevicePathPort(portName); !path.empty()) return path;
    // The length must be known before the fixed positions are read. "com4:" passes and ends in
    // /dosdevices/com4; "COM10:" has six characters and gives an empty result.
    if (std::wcslen(portName) != 5) return {};
    if (std::towupper(portName[0]) != L'C' || std::towupper(portName[1]) != L'O' ||
        std::towupper(portName[2]) != L'M' || portName[4] != L':')
        return {};
    if (portName[3] < L'1' || portName[3] > L'9') return {};
    return PrefixRoot() + "/dosdevices/com" + static_cast<char>(portName[3]);
}
