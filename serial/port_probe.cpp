/*
 * Tries a port by opening it with the full line settings, even for access 0, then closing it.
 */
#include "serial/port_probe.h"

BOOL ProbePort(kvCSerialPort& probe, const wchar_t* name, DWORD access, const kvSLineSettings& line) {
    // A copy, since the open takes a pointer to non-const time-outs.
    COMMTIMEOUTS probeTimeouts = kBeaconPortTimeouts;
    if (!probe.OpenWithTimeouts(name, line.baudRate, line.parity, line.byteSize, line.stopBits, access,
                                &probeTimeouts))
        return FALSE;
    probe.Close();
    return TRUE;
}
