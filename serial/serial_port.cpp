#include "serial/serial_port.h"

#include <algorithm>
#include <iterator>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/text.h"
#include "serial/string_list.h"

namespace {

// Writes that move nothing are retried this many times; the next one closes
// the port (the far end has stopped taking bytes).
constexpr int kIdleWriteRetries = 10;

// DiscardInput reads at most this many scratch buffers per call.
constexpr int kDiscardReads = 6;
constexpr DWORD kDiscardBytes = 512;

constexpr BYTE kLineEnd[] = {'\r', '\n'};

}  // namespace

kvCSerialPort::kvCSerialPort(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize, DWORD stopBits,
                             DWORD accessMode)
    : baudRate(baudRate),
      parity(parity),
      byteSize(byteSize),
      stopBits(stopBits),
      accessMode(accessMode) {
    AssignText(&deviceName, name);
}

kvCSerialPort::~kvCSerialPort() {
    // Nobody else holds the handle, so a port left open would stay held until
    // the process ends.
    Close();
    delete[] deviceName;
}

BOOL kvCSerialPort::OpenWithTimeouts(const wchar_t* name, DWORD newBaudRate, DWORD newParity, DWORD newByteSize,
                                     DWORD newStopBits, DWORD newAccessMode,
                                     COMMTIMEOUTS* timeouts) {
    return OpenDevice(name, newBaudRate, newParity, newByteSize, newStopBits, newAccessMode, timeouts,
                      true);
}

BOOL kvCSerialPort::Open(const wchar_t* name, DWORD newBaudRate, DWORD newParity, DWORD newByteSize,
                         DWORD newStopBits, DWORD newAccessMode) {
    return OpenDevice(name, newBaudRate, newParity, newByteSize, newStopBits, newAccessMode, nullptr,
                      false);
}

BOOL kvCSerialPort::OpenDevice(const wchar_t* name, DWORD newBaudRate, DWORD newParity, DWORD newByteSize,
                               DWORD newStopBits, DWORD newAccessMode, COMMTIMEOUTS* timeouts,
                               bool configureWhenAccessZero) {
    if (IsOpen()) Close();
    HANDLE opened = CreateFileW(name, newAccessMode, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        handle = nullptr;
        return FALSE;
    }
    handle = opened;
    if (timeouts && !SetTimeouts(timeouts)) {
        Close();
        return FALSE;
    }
    if (newAccessMode == 0 && !configureWhenAccessZero) return TRUE;  // a query: nothing configured or recorded
    if (!GetCommState(opened, &dcb)) {
        Close();
        return FALSE;
    }
    dcb.BaudRate = newBaudRate;
    dcb.ByteSize = static_cast<BYTE>(newByteSize & 0xFF);
    dcb.Parity = static_cast<BYTE>(newParity & 0xFF);
    dcb.StopBits = static_cast<BYTE>(newStopBits & 0xFF);
    dcb.fParity = newParity != 0 ? 1 : 0;
    if (!SetCommState(opened, &dcb)) {
        Close();
        return FALSE;
    }
    AssignText(&deviceName, name);  // copies before releasing, so name may be deviceName
    baudRate = newBaudRate;
    parity = newParity;
    byteSize = newByteSize;
    stopBits = newStopBits;
    accessMode = newAccessMode;
    return IsOpen();
}

BOOL kvCSerialPort::Close() {
    HANDLE current = handle.load();
    if (!current) return TRUE;
    return CloseIfCurrent(current);
}

BOOL kvCSerialPort::CloseIfCurrent(HANDLE expected) {
    HANDLE taken = expected;
    if (!handle.compare_exchange_strong(taken, nullptr)) return TRUE;
    if (CloseHandle(expected)) return TRUE;
    HANDLE none = nullptr;
    handle.compare_exchange_strong(none, expected);  // a failed close keeps the handle
    return FALSE;
}

BOOL kvCSerialPort::IsOpen() const { return handle.load() != nullptr; }

BOOL kvCSerialPort::SetTimeouts(COMMTIMEOUTS* timeouts) {
    HANDLE current = handle.load();
    if (!current || !timeouts) return FALSE;
    return SetCommTimeouts(current, timeouts);
}

BOOL kvCSerialPort::Write(const BYTE* bytes, DWORD count) {
    HANDLE current = handle.load();
    if (!current || !bytes || count == 0) return FALSE;
    int idleWrites = 0;
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(current, bytes, count, &written, nullptr)) {
            CloseIfCurrent(current);
            return FALSE;
        }
        if (written > 0) {
            bytes += written;
            count -= written;
            idleWrites = 0;
        } else if (idleWrites == kIdleWriteRetries) {
            CloseIfCurrent(current);
            return FALSE;
        } else {
            ++idleWrites;
        }
    }
    return TRUE;
}

BOOL kvCSerialPort::WriteText(const wchar_t* text) {
    if (!text) return FALSE;
    char bytes[kWriteTextBytes];
    // All or nothing: a text that does not convert, or does not fit with its
    // terminator, sends nothing rather than a cut command.
    long length = WideToMultiByte(text, bytes, std::size(bytes));
    if (length <= 0) return FALSE;
    return Write(reinterpret_cast<const BYTE*>(bytes), static_cast<DWORD>(length));
}

BOOL kvCSerialPort::WriteLine(const wchar_t* text) {
    return WriteText(text) && Write(kLineEnd, std::size(kLineEnd));
}

BOOL kvCSerialPort::Read(BYTE* buffer, DWORD capacity, DWORD* count) {
    if (!count) return FALSE;
    *count = 0;
    HANDLE current = handle.load();
    if (!current) return FALSE;
    return ReadFile(current, buffer, capacity, count, nullptr);
}

BOOL kvCSerialPort::ReadByte(BYTE* byte) {
    DWORD count = 0;
    return byte && Read(byte, 1, &count) && count == 1;
}

void kvCSerialPort::DiscardInput() {
    if (!IsOpen()) return;
    BYTE scratch[kDiscardBytes];
    for (int reads = 0; reads < kDiscardReads; ++reads) {
        // Only what has arrived: a read of more would wait out the time-outs
        // (seconds on a quiet line) for input that is not pending.
        COMSTAT status;
        HANDLE current = handle.load();
        if (!current || !ClearCommError(current, nullptr, &status) || status.cbInQue == 0) return;
        DWORD count = 0;
        if (!Read(scratch, std::min<DWORD>(status.cbInQue, kDiscardBytes), &count) || count == 0) return;
    }
}

const wchar_t* kvCSerialPort::GetDeviceName() const { return deviceName; }

const wchar_t* kvCSerialPort::SetDeviceName(const wchar_t* name) { return AssignText(&deviceName, name); }

DWORD kvCSerialPort::GetAccess() const { return accessMode; }
