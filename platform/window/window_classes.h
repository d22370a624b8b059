#pragma once
// The classes that RegisterClassW adds, by name without regard to case.
#include "platform/window/win_window.h"

// The procedure of a registered class; nullptr when there is none.
WNDPROC kvFindClassProcedure(LPCWSTR className);
