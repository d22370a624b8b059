#pragma once
// One serial device with its owned name and line settings.
#include "platform/comm/serial_device.h"
#include "platform/kernel/win_types.h"

class kvCSerialPort {
public:
    kvCSerialPort(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize, DWORD stopBits,
                  DWORD reserved, DWORD accessMode);
    virtual ~kvCSerialPort();
    kvCSerialPort(const kvCSerialPort&) = delete;
    kvCSerialPort& operator=(const kvCSerialPort&) = delete;

    BOOL OpenWithTimeouts(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize, DWORD stopBits,
                          DWORD reserved, DWORD accessMode, COMMTIMEOUTS* timeouts);
    BOOL Open(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize, DWORD stopBits, DWORD reserved,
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
    HANDLE handle = nullptr;
    wchar_t* deviceName = nullptr;
    DWORD baudRate;
    DWORD parity;
    DWORD byteSize;
    DWORD stopBits;
    DWORD reserved;
    DWORD accessMode;
    DCB dcb{};

private:
    BOOL OpenDevice(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize, DWORD stopBits,
                    DWORD reserved, DWORD accessMode, COMMTIMEOUTS* timeouts, bool configureWhenAccessZero);
};
