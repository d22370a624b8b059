#include "platform/storage/registry_keys.h"

#include "platform/kernel/text.h"

namespace {

std::vector<std::wstring> PathParts(std::wstring_view path) {
    std::vector<std::wstring> parts;
    std::wstring part;
    for (wchar_t c : path) {
        if (c == L'\\') {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

bool SamePath(std::wstring_view a, std::wstring_view b) {
    std::vector<std::wstring> left = PathParts(a), right = PathParts(b);
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (CompareWideNoCase(left[i].c_str(), right[i].c_str()) != 0) return false;
    return true;
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    return CompareWideNoCase(std::wstring(a).c_str(), std::wstring(b).c_str()) == 0;
}

kvRegistryEntry* FindValue(kvRegistryDocument& document, std::wstring_view path, std::wstring_view name) {
    kvRegistryEntry* found = nullptr;
    for (auto& key : document.keys) {
        if (!SamePath(key.path, path)) continue;
        for (auto& entry : key.entries)
            if (entry.isValue && SameName(entry.name, name)) found = &entry;
    }
    return found;
}

}  // namespace

std::wstring NormalizeRegistryPath(std::wstring_view path) {
    std::wstring out;
    for (const auto& part : PathParts(path)) {
        if (!out.empty()) out += L'\\';
        out += part;
    }
    return out;
}

bool HasRegistryKey(const kvRegistryDocument& document, std::wstring_view path) {
    for (const auto& key : document.keys)
        if (SamePath(key.path, path)) return true;
    return false;
}

const kvRegistryEntry* FindRegistryValue(const kvRegistryDocument& document, std::wstring_view path,
                                         std::wstring_view name) {
    return FindValue(const_cast<kvRegistryDocument&>(document), path, name);
}

void AddRegistryKey(kvRegistryDocument& document, std::wstring_view path) {
    if (HasRegistryKey(document, path)) return;
    document.keys.push_back(kvRegistryKey{std::wstring(path), {}, {}});
}

void SetRegistryValue(kvRegistryDocument& document, std::wstring_view path, std::wstring_view name, DWORD type,
                      std::vector<BYTE> data) {
    kvRegistryEntry* entry = FindValue(document, path, name);
    if (!entry) {
        AddRegistryKey(document, path);
        kvRegistryKey* last = nullptr;
        for (auto& key : document.keys)
            if (SamePath(key.path, path)) last = &key;
        last->entries.push_back(kvRegistryEntry{true, std::wstring(name), type, {}, {}});
        entry = &last->entries.back();
    }
    entry->type = type;
    entry->data = std::move(data);
    entry->text.clear();
}
