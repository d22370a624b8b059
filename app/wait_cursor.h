#pragma once
// Shows a cursor for a scope (the wait cursor during a long operation) and
// puts the previous one back at its end, on every path out.
#include "platform/window/win_api.h"

class kvCWaitCursor {
public:
    explicit kvCWaitCursor(HCURSOR cursor) : previous(SetCursor(cursor)) {}
    ~kvCWaitCursor() { SetCursor(previous); }
    kvCWaitCursor(const kvCWaitCursor&) = delete;
    kvCWaitCursor& operator=(const kvCWaitCursor&) = delete;

private:
    HCURSOR previous;
};
