#include "serial/port_probe.h"

#include "serial/beacon_line.h"

BOOL ProbePort(kvCSerialPort& probe, const wchar_t* name, DWORD access) {
    COMMTIMEOUTS probeTimeouts = kBeaconPortTimeouts;
    const kvSLineSettings& line = kBeaconLine;
    if (!probe.OpenWithTimeouts(name, line.baudRate, line.parity, line.byteSize, line.stopBits, access,
                                &probeTimeouts))
        return FALSE;
    probe.Close();
    return TRUE;
}
