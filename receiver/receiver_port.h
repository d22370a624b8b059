#pragma once
// The receiver's one port object. The reader thread takes its device handle
// under the command lock, where opening and closing happen, to bound the
// device's read time-out once per opening and to read through that handle
// without the lock: a close meanwhile makes the read fail at once.
#include "serial/nmea_port.h"

class kvCReceiverPort : public kvCNmeaPort {
public:
    using kvCNmeaPort::kvCNmeaPort;

    // The open device, or null.
    HANDLE DeviceHandle() const { return handle.load(); }
};
