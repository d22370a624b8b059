/*
 * Settles which input and output port a receiver command uses, and prepares their names for the
 * serial layer. ChoosePorts prefers the command line and otherwise asks SavedSetting, and
 * PreparePortName accepts or refuses a name. Saved values come through SavedValue, which reads and
 * parses the registry file anew on each call and turns every failure into "none", so callers see
 * just a value or their fallback.
 */
#include "ctl/port_choice.h"

#include <fcntl.h>

#include <cstring>
#include <cwctype>
#include <optional>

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
    // Device paths keep their case because Linux file names that differ in case are different
    // files.
    std::wstring name = MultiByteToWide(port);
    if (!IsDevicePath(port))
        for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    return name;
}

}  // namespace

bool PortChoice::SamePort() const { return Comparable(input) == Comparable(output); }

namespace {

// The saved value, read without writing registry.reg; none when the file or
// the value is missing or cannot be read.
std::optional<kvRegistryEntry> SavedValue(const wchar_t* valueName) {
    std::string text;
    int error = 0;
    if (ReadBoundedFile(AT_FDCWD, PrefixRoot() + "/registry.reg", kLargestRegistryFile, false, text, error) !=
        kvEBoundedRead::Read)
        return std::nullopt;
    kvRegistryDocument document;
    std::string problem;
    if (!ParseRegistryFile(text, document, problem)) return std::nullopt;
    const kvRegistryEntry* entry = FindRegistryValue(document, kSettingsPath, valueName);
    if (!entry) return std::nullopt;
    // Returned as a copy, because entry points into the local document.
    return *entry;
}

}  // namespace

std::optional<DWORD> SavedNumber(const wchar_t* valueName) {
    const std::optional<kvRegistryEntry> entry = SavedValue(valueName);
    // The exact size is required before the memcpy below, which reads sizeof(DWORD) bytes.
    if (!entry || entry->type != REG_DWORD || entry->data.size() != sizeof(DWORD)) return std::nullopt;
    DWORD value = 0;
    std::memcpy(&value, entry->data.data(), sizeof value);
    return value;
}

std::string SavedSetting(const wchar_t* valueName, const std::string& fallback) {
    const std::optional<kvRegistryEntry> entry = SavedValue(valueName);
    if (!entry || entry->type != REG_SZ || entry->data.size() < sizeof(wchar_t)) return fallback;
    std::wstring value(reinterpret_cast<const wchar_t*>(entry->data.data()), entry->data.size() / sizeof(wchar_t));
    // Cuts at the first NUL, since stored text may include its terminator: with a 4-byte wchar_t,
    // 24 bytes holding "COM1:" and a NUL give 6 characters, cut to 5.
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
    // The input comes first because the output falls back to it: with nothing given or saved, both
    // are COM1:.
    choice.input = SavedSetting(L"BeaconToDevicePort", kDefaultPort);
    choice.output = global.outputPort ? *global.outputPort : SavedSetting(L"DeviceToBeaconPort", choice.input);
    return choice;
}

bool CheckPortNames(const PortChoice& ports, std::string& error) {
    std::wstring name;
    // name is only scratch here, but the call also registers a device path. The input is checked
    // first, so when both are wrong the error names the input.
    return PreparePortName(ports.input, name, error) && PreparePortName(ports.output, name, error);
}

bool PreparePortName(const std::string& port, std::wstring& name, std::string& error) {
    name = MultiByteToWide(port);
    if (IsDevicePath(port)) {
        // The leading slash alone decides; whether the device exists is not checked here.
        AddDevicePathPort(port);
        return true;
    }
    if (!PortNameToHost(name.c_str()).empty()) return true;
    error = "'" + port + "' is not a port: give COM1: to COM9: or a device path such as /dev/ttyUSB0";
    return false;
}

}  // namespace ctl
