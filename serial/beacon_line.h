#pragma once
// How the receiver's port is opened, by the program's port slots and by
// ostrel-ctl alike: 4800 baud, 8 data bits, no parity, one stop bit, and the
// slots' time-outs.
#include "platform/comm/serial_device.h"

struct kvSLineSettings {
    DWORD baudRate;
    DWORD parity;
    DWORD byteSize;
    DWORD stopBits;
};

inline constexpr kvSLineSettings kBeaconLine{4800, NOPARITY, 8, ONESTOPBIT};

// The same time-outs serve the slots' opens and the probes of a scan.
inline constexpr COMMTIMEOUTS kBeaconPortTimeouts{1, 1, 3000, 10, 1000};
