#pragma once
// Test helpers for the controller: the settings key's values, read and
// written through the registry calls themselves rather than through the
// controller under test, and a small site file in the test prefix.
#include <cwchar>
#include <filesystem>
#include <optional>
#include <string>

#include "app/beacon_manager.h"
#include "platform/storage/registry.h"
#include "tests/support/temp_prefix.h"

// Two stations, as DGPSSites.csv lines: region, country, name, bps, Hz, ids.
inline constexpr char kTwoSiteCatalogue[] =
    "Europe,Germany,Helgoland,100,313000,491,492\r\n"
    "Europe,Denmark,Skagen,200,296500,452,453\r\n";

// Writes the site file where the catalogue looks first, \MyDevice.
inline void WriteSiteFile(const TempPrefix& prefix, const std::string& lines) {
    std::filesystem::create_directories(prefix.Path() + "/MyDevice");
    WriteFileText(prefix.Path() + "/MyDevice/DGPSSites.csv", lines);
}

// A site text that may be absent, for comparisons.
inline std::wstring TextOf(const wchar_t* text) { return text ? text : L""; }

class kvCTestSettingsKey {
public:
    kvCTestSettingsKey() {
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, 0, nullptr, &key,
                            &disposition) != ERROR_SUCCESS)
            key = nullptr;
    }
    ~kvCTestSettingsKey() {
        if (key) RegCloseKey(key);
    }
    kvCTestSettingsKey(const kvCTestSettingsKey&) = delete;
    kvCTestSettingsKey& operator=(const kvCTestSettingsKey&) = delete;

    bool StoreDword(const wchar_t* name, DWORD value) {
        return key && RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                     sizeof(value)) == ERROR_SUCCESS;
    }
    bool StoreString(const wchar_t* name, const std::wstring& text) {
        return StoreRaw(name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    }
    bool StoreRaw(const wchar_t* name, DWORD type, const void* data, std::size_t size) {
        return key && RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)) ==
                          ERROR_SUCCESS;
    }
    std::optional<DWORD> Dword(const wchar_t* name) {
        DWORD value = 0;
        DWORD size = sizeof(value);
        DWORD type = REG_NONE;
        if (!key || RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                        ERROR_SUCCESS || type != REG_DWORD)
            return std::nullopt;
        return value;
    }
    std::optional<std::wstring> String(const wchar_t* name) {
        wchar_t text[1024] = {};
        DWORD size = sizeof(text) - sizeof(wchar_t);
        DWORD type = REG_NONE;
        if (!key || RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
                        ERROR_SUCCESS || type != REG_SZ)
            return std::nullopt;
        return std::wstring(text);
    }

private:
    HKEY key = nullptr;
};
