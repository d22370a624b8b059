/*
 * Maps handle numbers to shared kernel objects, with one mutex guarding both the map and the
 * number counter. Registering adds an entry, lookups copy the shared pointer out under the lock,
 * and closing removes the entry before telling the object.
 */
#include "platform/kernel/handle_table.h"

#include <mutex>
#include <unordered_map>

#include "platform/kernel/last_error.h"

namespace {

struct HandleTable {
    std::mutex mutex;
    // Handles run 0x100, 0x104, 0x108 and so on; starting above zero keeps them apart from the
    // nullptr that means failure.
    std::uintptr_t nextNumber = 0x100;
    std::unordered_map<std::uintptr_t, std::shared_ptr<kvCKernelObject>> objects;
};

HandleTable& Table() {
    // Never destroyed: handles may be closed from static destructors.
    static HandleTable* table = new HandleTable;
    return *table;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<kvCKernelObject> object) {
    if (!object) return nullptr;
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    std::uintptr_t number = table.nextNumber;
    table.nextNumber += 4;
    table.objects.emplace(number, std::move(object));
    return reinterpret_cast<HANDLE>(number);
}

std::shared_ptr<kvCKernelObject> LookupHandle(HANDLE handle) {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == table.objects.end()) return nullptr;
    return found->second;
}

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<kvCKernelObject> object;
    {
        HandleTable& table = Table();
        std::lock_guard lock(table.mutex);
        auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == table.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Taken out under the lock, so of two threads closing the same handle just one gets here
        // and the other sees ERROR_INVALID_HANDLE.
        object = std::move(found->second);
        table.objects.erase(found);
    }
    // Runs after the lock is released: an OnClose that used the handle table would otherwise
    // deadlock on its mutex.
    object->OnClose();
    return TRUE;
}
