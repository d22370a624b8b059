#pragma once
// Whether a port opens for the receiver: opened with the receiver's line and
// the slots' time-outs (beacon_line.h), then closed at once. The Configure
// page's scan, its Test buttons and `ostrel-ctl ports` probe the same way.
// On FALSE, GetLastError says why.
#include "serial/beacon_line.h"
#include "serial/serial_port.h"

BOOL ProbePort(kvCSerialPort& probe, const wchar_t* name, DWORD access, const kvSLineSettings& line = kBeaconLine);
