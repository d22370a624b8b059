#pragma once
// The receiver's one port object. The reader thread reads it without holding
// the command lock (a read may wait for its time-out), so it takes the device
// handle under that lock, where opening and closing happen, and reads through
// the handle it took: a close meanwhile makes the read fail at once, and the
// port's own field is never read while another thread writes it.
#include "serial/nmea_port.h"

class kvCReceiverPort : public kvCNmeaPort {
public:
    using kvCNmeaPort::kvCNmeaPort;

    // The open device, or null; call under the lock that guards open and close.
    HANDLE DeviceHandle() const { return handle.load(); }
};
