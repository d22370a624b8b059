#include "ctl/port_choice.h"

#include <fcntl.h>

#include <cwctype>

#include "platform/kernel/text.h"
#include "platform/storage/bounded_file.h"
#include "platform/storage/prefix.h"
#include "platform/storage/registry.h"
#include "platform/storage/registry_file.h"
#include "platform/storage/registry_keys.h"
#include "platform/storage/registry_store.h"

namespace ctl {

namespace {

constexpr wchar_t kSettingsPath[] = L"HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel";
constexpr char kDefaultPort[] = "COM1:";

bool IsDevicePath(const std::string& port) { return !port.empty() && port.front() == '/'; }

// "com1:" and "COM1:" are one port; device paths compare as written.
std::wstring Comparable(const std::string& port) {
    std::wstring name = MultiByteToWide(port);
    if (!IsDevicePath(port))
        for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    return name;
}

}  // namespace

bool PortChoice::SamePort() const { return Comparable(input) == Comparable(output); }

std::string SavedSetting(const wchar_t* valueName, const std::string& fallback) {
    std::string text;
    int error = 0;
    if (ReadBoundedFile(AT_FDCWD, PrefixRoot() + "/registry.reg", kLargestRegistryFile, false, text, error) !=
        kvEBoundedRead::Read)
        return fallback;
    kvRegistryDocument document;
    std::string problem;
    if (!ParseRegistryFile(text, document, problem)) return fallback;
    const kvRegistryEntry* entry = FindRegistryValue(document, kSettingsPath, valueName);
    if (!entry || entry->type != REG_SZ || entry->data.size() < sizeof(wchar_t)) return fallback;
    std::wstring value(reinterpret_cast<const wchar_t*>(entry->data.data()), entry->data.size() / sizeof(wchar_t));
    value.resize(value.find(L'\0') == std::wstring::npos ? value.size() : value.find(L'\0'));
    return value.empty() ? fallback : WideToUtf8(value);
}

PortChoice ChoosePorts(const GlobalOptions& global) {
    PortChoice choice;
    if (global.port) {
        choice.input = *global.port;
        choice.output = global.outputPort ? *global.outputPort : *global.port;
        return choice;
    }
    choice.input = SavedSetting(L"BeaconToDevicePort", kDefaultPort);
    choice.output = global.outputPort ? *global.outputPort : SavedSetting(L"DeviceToBeaconPort", choice.input);
    return choice;
}

bool CheckPortNames(const PortChoice& ports, std::string& error) {
    std::wstring name;
    return PreparePortName(ports.input, name, error) && PreparePortName(ports.output, name, error);
}

bool PreparePortName(const std::string& port, std::wstring& name, std::string& error) {
    name = MultiByteToWide(port);
    if (IsDevicePath(port)) {
        AddDevicePathPort(port);
        return true;
    }
    if (!PortNameToHost(name.c_str()).empty()) return true;
    error = "'" + port + "' is not a port: give COM1: to COM9: or a device path such as /dev/ttyUSB0";
    return false;
}

}  // namespace ctl
