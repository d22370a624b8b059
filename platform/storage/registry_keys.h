#pragma once
// Finding and changing keys and values in a registry document.
#include <string_view>
#include <vector>

#include "platform/storage/registry_file.h"

// "\\Software\\\\Korvex\\" is "Software\\Korvex": empty parts dropped.
std::wstring NormalizeRegistryPath(std::wstring_view path);

// Key paths compare part by part and names without regard to case. When a
// key or value is there twice, the last one counts, as on import.
bool HasRegistryKey(const kvRegistryDocument& document, std::wstring_view path);
const kvRegistryEntry* FindRegistryValue(const kvRegistryDocument& document, std::wstring_view path,
                                         std::wstring_view name);
// Adds the key at the end unless it is there.
void AddRegistryKey(kvRegistryDocument& document, std::wstring_view path);
// Replaces the value or adds it to the key, adding the key when missing.
void SetRegistryValue(kvRegistryDocument& document, std::wstring_view path, std::wstring_view name, DWORD type,
                      std::vector<BYTE> data);
