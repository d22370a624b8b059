#pragma once
// One serial device with its owned name and line settings.
//
// The settings fields describe the last open that configured the line (or the
// construction values): a failed open and an open with access 0 leave them as
// they were. No operation locks; the callers serialise, except that the
// reader thread tests IsOpen and reads while the user-interface thread may
// open or close the port. handle is atomic for that, and the handle table
// makes a read on a handle closed meanwhile fail instead of reaching another
// device (handle numbers are never reused).
#include <atomic>

#include "platform/comm/serial_device.h"
#include "platform/kernel/win_types.h"

// WriteText converts into a buffer of this many bytes, terminator included.
constexpr unsigned kWriteTextBytes = 512;

class kvCSerialPort {
public:
    kvCSerialPort(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize, DWORD stopBits,
                  DWORD accessMode);
    virtual ~kvCSerialPort();  // closes a port left open
    kvCSerialPort(const kvCSerialPort&) = delete;
    kvCSerialPort& operator=(const kvCSerialPort&) = delete;

    BOOL OpenWithTimeouts(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize, DWORD stopBits,
                          DWORD accessMode, COMMTIMEOUTS* timeouts);
    BOOL Open(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize, DWORD stopBits,
              DWORD accessMode);
    BOOL Close();
    BOOL IsOpen() const;
    BOOL SetTimeouts(COMMTIMEOUTS* timeouts);

    BOOL Write(const BYTE* bytes, DWORD count);
    BOOL WriteText(const wchar_t* text);
    BOOL WriteLine(const wchar_t* text);
    BOOL Read(BYTE* buffer, DWORD capacity, DWORD* count);
    BOOL ReadByte(BYTE* byte);
    void DiscardInput();

    const wchar_t* GetDeviceName() const;
    const wchar_t* SetDeviceName(const wchar_t* name);
    DWORD GetAccess() const;

protected:
    std::atomic<HANDLE> handle{nullptr};
    wchar_t* deviceName = nullptr;
    DWORD baudRate;
    DWORD parity;
    DWORD byteSize;
    DWORD stopBits;
    DWORD accessMode;
    DCB dcb{};

private:
    // Closes expected when it is still the port's handle; a handle replaced
    // or closed meanwhile by another thread is left alone.
    BOOL CloseIfCurrent(HANDLE expected);
    BOOL OpenDevice(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize, DWORD stopBits,
                    DWORD accessMode, COMMTIMEOUTS* timeouts, bool configureWhenAccessZero);
};
