// Line settings and time-outs of an open port.
#include <termios.h>

#include <cerrno>

#include "platform/comm/line_settings.h"
#include "platform/comm/serial_device.h"
#include "platform/comm/serial_device_object.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/last_error.h"

namespace {

// Logs the port name and the reason, then returns FALSE so that a caller can return the result
// directly. The last error is set after the log line, so nothing done while logging can replace
// it.
BOOL RefuseLine(const kvCSerialDevice& device, const wchar_t* reason) {
    NKDbgPrintfW(L"[DGPS] serial: %s %s\n", PortNameForLog(device.PortName()).c_str(), reason);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// tcgetattr, retried when a signal interrupts it.
bool ReadSettings(int descriptor, termios* settings) {
    int result;
    do result = ::tcgetattr(descriptor, settings);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// TCSANOW applies the change at once, without waiting for pending output to drain. True means the
// call succeeded, not that each setting was taken.
bool WriteSettings(int descriptor, const termios& settings) {
    int result;
    do result = ::tcsetattr(descriptor, TCSANOW, &settings);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

// The handle is checked before dcb, so a bad handle together with a null dcb reports the handle
// error.
BOOL GetCommState(HANDLE port, DCB* dcb) {
    auto device = LookupSerialDevice(port);
    if (!device) return FALSE;
    if (!dcb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    termios settings{};
    if (!ReadSettings(device->Descriptor(), &settings)) return RefuseLine(*device, L"not a serial line");
    DcbFromTermios(settings, dcb);
    return TRUE;
}

BOOL SetCommState(HANDLE port, DCB* dcb) {
    auto device = LookupSerialDevice(port);
    if (!device) return FALSE;
    if (!dcb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The settings read here serve twice: as the base of the new ones, so flags that the DCB
    // mapping does not touch survive, and as the state to restore on failure.
    termios original{};
    if (!ReadSettings(device->Descriptor(), &original)) return RefuseLine(*device, L"not a serial line");
    termios settings = original;
    if (!ApplyDcbToTermios(*dcb, &settings)) return RefuseLine(*device, L"line settings not supported");
    termios actual{};
    // tcsetattr succeeds when any part of the change was taken; check it all
    // was, and put the line back as it was when not.
    if (!WriteSettings(device->Descriptor(), settings) || !ReadSettings(device->Descriptor(), &actual) ||
        !SameFraming(settings, actual)) {
        // The result of the restore is not checked, since the call reports failure either way.
        WriteSettings(device->Descriptor(), original);
        return RefuseLine(*device, L"the line did not take the settings");
    }
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) {
    auto device = LookupSerialDevice(port);
    if (!device) return FALSE;
    if (!timeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *timeouts = device->Timeouts();
    return TRUE;
}

// The values are stored as given, with no range check. A read or write already running keeps the
// copy it took when it started, so new time-outs count from the next call.
BOOL SetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) {
    auto device = LookupSerialDevice(port);
    if (!device) return FALSE;
    if (!timeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    device->SetTimeouts(*timeouts);
    return TRUE;
}
