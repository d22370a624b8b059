/*
 * Finds, adds and replaces keys and values in a registry document held in memory. Lookups scan the
 * keys in document order and compare paths through SamePath; with no index, nothing else needs
 * updating when a key is added. SetRegistryValue uses the same lookup, then changes the entry
 * found or appends one. Pointers returned lead into the document's own vectors, so adding a key or
 * value can leave them dangling.
 */
#include "platform/storage/registry_keys.h"

#include <cwctype>

namespace {

// The next part of a key path ("Software" of "\\Software\\Korvex"), past
// empty parts; empty at the end.
std::wstring_view NextPart(std::wstring_view& path) {
    while (!path.empty() && path.front() == L'\\') path.remove_prefix(1);
    std::size_t end = path.find(L'\\');
    // On the last part find gives npos and substr takes the rest, so the cut goes by part.size(),
    // not by end.
    std::wstring_view part = path.substr(0, end);
    path.remove_prefix(part.size());
    return part;
}

bool SameTextNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

std::wstring_view LastPart(std::wstring_view path) {
    while (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
    std::size_t slash = path.rfind(L'\\');
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

// Part by part, without copying, the last part first (keys that differ
// mostly differ there): a document may hold thousands of keys.
bool SamePath(std::wstring_view a, std::wstring_view b) {
    if (!SameTextNoCase(LastPart(a), LastPart(b))) return false;
    for (;;) {
        std::wstring_view left = NextPart(a), right = NextPart(b);
        // Equal only when both run out together: "X\X" and "X" share their last and first parts,
        // then "X" meets an empty part.
        if (left.empty() || right.empty()) return left.empty() && right.empty();
        if (!SameTextNoCase(left, right)) return false;
    }
}

bool SameName(std::wstring_view a, std::wstring_view b) { return SameTextNoCase(a, b); }

kvRegistryEntry* FindValue(kvRegistryDocument& document, std::wstring_view path, std::wstring_view name) {
    // No early return: a key may have several sections, and the last match must win.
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
    for (std::wstring_view part = NextPart(path); !part.empty(); part = NextPart(path)) {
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
        // Cannot stay null, since AddRegistryKey has made sure that one section matches.
        kvRegistryKey* last = nullptr;
        for (auto& key : document.keys)
            if (SamePath(key.path, path)) last = &key;
        last->entries.push_back(kvRegistryEntry{true, std::wstring(name), type, {}, {}});
        entry = &last->entries.back();
    }
    entry->type = type;
    entry->data = std::move(data);
    // The old line must go, or it would be written back in place of the new data.
    entry->text.clear();
}
