#include "platform/storage/prefix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/kernel/debug_output.h"
#include "platform/kernel/text.h"

namespace fs = std::filesystem;

namespace {

bool MakeDirectory(const std::string& path, bool privateMode) {
    std::error_code error;
    fs::create_directories(path, error);
    if (!fs::is_directory(path, error)) return false;
    if (privateMode) ::chmod(path.c_str(), 0700);
    return true;
}

// Device paths given to a tool on its command line, which open as ports of
// their own name.
std::mutex devicePathPortsLock;
std::vector<std::string> devicePathPorts;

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

BOOL EnsurePrefix(std::string_view bundledCatalogue) {
    const std::string root = PrefixRoot();
    bool existed = fs::is_directory(root);
    if (!MakeDirectory(root, !existed)) return FALSE;
    if (!MakeDirectory(root + "/MyDevice", false) || !MakeDirectory(root + "/Windows", false)) return FALSE;
    const std::string dosdevices = root + "/dosdevices";
    if (!fs::is_directory(dosdevices)) {
        if (!MakeDirectory(dosdevices, false)) return FALSE;
    }
    const std::string catalogue = root + "/Windows/DGPSSites.csv";
    std::error_code error;
    if (!fs::exists(fs::symlink_status(catalogue, error))) {
        // Written aside and renamed, so a half-written catalogue never shows.
        const std::string temporary = catalogue + ".new";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(bundledCatalogue.data(), static_cast<std::streamsize>(bundledCatalogue.size()));
            if (!out) return FALSE;
        }
        if (::rename(temporary.c_str(), catalogue.c_str()) != 0) return FALSE;
    }
    return TRUE;
}

std::string DevicePathToHost(const wchar_t* devicePath) {
    if (!devicePath) return {};
    std::string path = PrefixRoot();
    std::wstring component;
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
    if (!flush()) return {};
    return path;
}

std::string PortNameToHost(const wchar_t* portName) {
    if (!portName) return {};
    if (std::string path = DevicePathPort(portName); !path.empty()) return path;
    if (std::wcslen(portName) != 5) return {};
    if (std::towupper(portName[0]) != L'C' || std::towupper(portName[1]) != L'O' ||
        std::towupper(portName[2]) != L'M' || portName[4] != L':')
        return {};
    if (portName[3] < L'1' || portName[3] > L'9') return {};
    return PrefixRoot() + "/dosdevices/com" + static_cast<char>(portName[3]);
}
