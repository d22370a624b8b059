#pragma once
// The registry, kept in $PREFIX/registry.reg in the standard export format.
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
// saves at once (see registry_store.cpp), from any thread or process.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options,
                        REGSAM desired, void* securityAttributes, HKEY* result, DWORD* disposition);
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LSTATUS RegCloseKey(HKEY key);
