#pragma once
// The registry, kept in $PREFIX/registry.reg in the standard export format.
#include <memory>
#include <string>

#include "platform/kernel/win_types.h"

using HKEY = void*;
using LSTATUS = LONG;
using REGSAM = DWORD;

inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Results are ERROR_SUCCESS or an error code (ERROR_MORE_DATA when the value
// does not fit the buffer, ERROR_FILE_NOT_FOUND for a missing value or a
// prefix that does not exist yet). REG_SZ data is wchar_t text with its
// terminator; sizes are in bytes. Every call reads the file afresh and
// saves at once (see registry_store.cpp), from any thread or process,
// unless the calling thread has a kvCRegistryTransaction open.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options,
                        REGSAM desired, void* securityAttributes, HKEY* result, DWORD* disposition);
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LSTATUS RegCloseKey(HKEY key);

// Not of the original platform: makes the registry calls of this thread, for
// as long as it lives, one read of registry.reg and at most one save, so
// several values are saved all or nothing and a run of reads parses the file
// once. The file stays locked meanwhile: keep it short. A transaction opened
// while the thread already has one joins it.
class kvCRegistryTransaction {
public:
    kvCRegistryTransaction();
    ~kvCRegistryTransaction();  // what was not committed is dropped
    kvCRegistryTransaction(const kvCRegistryTransaction&) = delete;
    kvCRegistryTransaction& operator=(const kvCRegistryTransaction&) = delete;

    // Saves the changes in one replacement of the file (nothing when there
    // are none). ERROR_SUCCESS, or why the file could not be read or saved,
    // with FailureText() saying it in words.
    LSTATUS Commit();
    const std::string& FailureText() const;

    struct State;

private:
    std::unique_ptr<State> state;  // nullptr when this one joined another
};
