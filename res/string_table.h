/*
 * Shares the string table and its row count with the resource module.
 */
#pragma once
#include "platform/window/win_api.h"

extern const kvSStringResource kStringTable[];
extern const std::size_t kStringTableSize;
