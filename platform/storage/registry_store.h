#pragma once
// The registry file of the prefix ($PREFIX/registry.reg), read, changed and
// saved whole, under a lock, so several processes and threads can use it at
// once and none loses another's values. See registry_store.cpp.
#include <cstddef>
#include <functional>

#include "platform/storage/registry.h"
#include "platform/storage/registry_file.h"

// The largest registry file read; a larger one is set aside unread.
inline constexpr std::size_t kLargestRegistryFile = 16 * 1024 * 1024;

// Runs edit on the file's current contents under the lock; when edit sets
// changed and returns ERROR_SUCCESS, saves the result before the lock is
// let go. Inside a kvCRegistryTransaction of this thread, edit works on the
// transaction's copy instead and nothing is read or saved. Returns edit's
// result, or why the file could not be read or saved.
LSTATUS EditRegistryFile(const std::function<LSTATUS(kvRegistryDocument& document, bool& changed)>& edit);
