/*
 * Maps the names of window classes to their window procedures in one table for the whole process.
 * Registering adds an entry, unregistering erases it, and the lookup hands out the procedure. All
 * three hold the table's mutex while they use it and fold the name to lower case first, so "Edit"
 * and "EDIT" are the same class.
 */
#include "platform/window/window_classes.h"

#include <cwctype>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/kernel/last_error.h"

namespace {

struct kvSClassTable {
    std::mutex mutex;
    std::unordered_map<std::wstring, WNDPROC> procedures;  // key: the name in lower case
    ATOM nextAtom = 0xC000;
};

kvSClassTable& Classes() {
    // Never destroyed, like the handle table: windows may outlive static destructors.
    static kvSClassTable* table = new kvSClassTable;
    return *table;
}

std::wstring ClassKey(LPCWSTR name) {
    std::wstring key(name);
    for (wchar_t& c : key) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return key;
}

}  // namespace

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        !*windowClass->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    kvSClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    // emplace leaves an existing entry as it is, so registering a name twice fails and the first
    // procedure stays in force.
    auto [entry, added] = table.procedures.emplace(ClassKey(windowClass->lpszClassName), windowClass->lpfnWndProc);
    if (!added) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ATOM atom = table.nextAtom;
    // Atoms stay within 0xC000 to 0xFFFF. After 0xFFFF a plain increment would wrap to 0, which
    // callers read as failure.
    table.nextAtom = static_cast<ATOM>(atom == 0xFFFF ? 0xC000 : atom + 1);
    return atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    if (!className) return FALSE;
    kvSClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    if (table.procedures.erase(ClassKey(className)) == 0) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    return TRUE;
}

WNDPROC kvFindClassProcedure(LPCWSTR className) {
    if (!className) return nullptr;
    kvSClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    auto found = table.procedures.find(ClassKey(className));
    // The pointer is copied out under the lock, so the caller can run the procedure with the mutex
    // free.
    return found == table.procedures.end() ? nullptr : found->second;
}
