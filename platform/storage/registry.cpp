/*
 * Implements the registry calls on top of a document that EditRegistryFile hands to a callback.
 * Each call first turns its key handle into a full path with KeyPath, checks its arguments, and
 * then does its work on the document inside the callback, where changed tells whether there is
 * something to save. Key handles carry just a path, so two handles to one key see the same values.
 */
#include "platform/storage/registry.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/kernel/handle_table.h"
#include "platform/storage/registry_keys.h"
#include "platform/storage/registry_store.h"

namespace {

constexpr const wchar_t* kLocalMachine = L"HKEY_LOCAL_MACHINE";

// An open key: its full path, such as
// L"HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel". The key's values are
// read from the file at every call; the handle holds nothing else.
class kvCRegistryKeyObject : public kvCKernelObject {
public:
    explicit kvCRegistryKeyObject(std::wstring path) : path(std::move(path)) {}
    const std::wstring path;
};

// The path of an open or predefined key; empty for anything else.
std::wstring KeyPath(HKEY key) {
    // The predefined key is a constant and not an entry of the handle table, so it is compared
    // before the lookup.
    if (key == HKEY_LOCAL_MACHINE) return kLocalMachine;
    auto object = LookupHandleAs<kvCRegistryKeyObject>(key);
    return object ? object->path : std::wstring();
}

}  // namespace

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void*, HKEY* result,
                        DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::wstring path = KeyPath(key);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    const std::wstring relative = NormalizeRegistryPath(subKey ? subKey : L"");
    // An empty relative path passes this test; the call then opens the key that was given.
    if (!IsWritableRegistryName(relative)) return ERROR_INVALID_PARAMETER;
    if (!relative.empty()) path += L"\\" + relative;

    // Stays so unless the callback has to add the key. An existing key leaves changed alone.
    DWORD outcome = REG_OPENED_EXISTING_KEY;
    LSTATUS status = EditRegistryFile([&](kvRegistryDocument& document, bool& changed) {
        if (!HasRegistryKey(document, path)) {
            AddRegistryKey(document, path);
            outcome = REG_CREATED_NEW_KEY;
            changed = true;
        }
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
    // The handle is made only after the edit succeeded, so on failure the caller keeps the nullptr
    // set above.
    if (status != ERROR_SUCCESS) return status;
    *result = RegisterHandle(std::make_shared<kvCRegistryKeyObject>(path));
    if (disposition) *disposition = outcome;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
    const std::wstring path = KeyPath(key);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    const std::wstring name = valueName ? valueName : L"";
    return EditRegistryFile([&](kvRegistryDocument& document, bool&) {
        const kvRegistryEntry* value = FindRegistryValue(document, path, name);
        if (!value) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
        if (type) *type = value->type;
        const auto needed = static_cast<DWORD>(value->data.size());
        // Without dataSize the call just tests for the value and gives its type.
        if (!dataSize) return static_cast<LSTATUS>(ERROR_SUCCESS);
        // The caller's room is taken before dataSize is overwritten with the size needed. With
        // room 8 and a value of 12 bytes, the caller gets 12 and ERROR_MORE_DATA, and data is left
        // untouched.
        const DWORD room = *dataSize;
        *dataSize = needed;
        if (!data) return static_cast<LSTATUS>(ERROR_SUCCESS);
        if (room < needed) return static_cast<LSTATUS>(ERROR_MORE_DATA);
        // An empty vector may have a null data(), which memcpy must not be given.
        if (needed) std::memcpy(data, value->data.data(), needed);
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    const std::wstring path = KeyPath(key);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    const std::wstring name = valueName ? valueName : L"";
    // Null data is fine with size 0 and stores an empty value.
    if (!IsWritableRegistryName(name) || (!data && dataSize)) return ERROR_INVALID_PARAMETER;
    std::vector<BYTE> bytes(data, data + dataSize);
    return EditRegistryFile([&](kvRegistryDocument& document, bool& changed) {
        // bytes is moved away, so the callback can deliver the value on its first run only.
        SetRegistryValue(document, path, name, type, std::move(bytes));
        changed = true;
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
}

LSTATUS RegCloseKey(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    // The type is checked first so that a handle of another kind is not closed through this call.
    if (!LookupHandleAs<kvCRegistryKeyObject>(key)) return ERROR_INVALID_HANDLE;
    return CloseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
