#pragma once
// Serial devices on termios, behind the original platform's calls. A port
// name "COMn:" opens what $PREFIX/dosdevices/comn links to (storage/prefix.h).
//
// The layer opens, configures, reads, writes and closes; it keeps no policy
// (retries, what a time-out means) of its own. Every handle is opened for
// exclusive use. Line settings are applied in raw mode: bytes pass exactly,
// with no echo, no line editing, no CR/LF translation and no flow control.
//
// Time-outs follow the original platform's COMMTIMEOUTS rules:
//  - a read returns when its buffer is full, when the gap after a received
//    byte exceeds ReadIntervalTimeout (0: no interval limit), or when
//    ReadTotalTimeoutMultiplier x bytes asked + ReadTotalTimeoutConstant has
//    passed (both 0: no total limit); a time-out is success with fewer bytes;
//  - ReadIntervalTimeout MAXDWORD with both totals 0 returns at once with
//    what has arrived; MAXDWORD with multiplier MAXDWORD and a constant waits
//    up to the constant for the first byte and returns as soon as any came;
//  - a write that has not finished within WriteTotalTimeoutMultiplier x bytes
//    + WriteTotalTimeoutConstant reports what went out, possibly 0 bytes.
// A freshly opened port has all time-outs 0: reads wait until the buffer is
// full. CloseHandle wakes a read or write blocked on another thread at once
// (it fails with ERROR_OPERATION_ABORTED). A device that went away (the far
// end of a pseudo-terminal closed, a USB adapter unplugged) fails every read
// and write at once with ERROR_DEVICE_NOT_CONNECTED.
#include "platform/kernel/handle_table.h"
#include "platform/kernel/win_types.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;

struct DCB {
    DWORD DCBlength = sizeof(DCB);
    DWORD BaudRate = 0;
    DWORD fBinary : 1 = 1;
    DWORD fParity : 1 = 0;
    DWORD fOutxCtsFlow : 1 = 0;
    DWORD fOutxDsrFlow : 1 = 0;
    DWORD fDtrControl : 2 = 0;
    DWORD fDsrSensitivity : 1 = 0;
    DWORD fTXContinueOnXoff : 1 = 0;
    DWORD fOutX : 1 = 0;
    DWORD fInX : 1 = 0;
    DWORD fErrorChar : 1 = 0;
    DWORD fNull : 1 = 0;
    DWORD fRtsControl : 2 = 0;
    DWORD fAbortOnError : 1 = 0;
    DWORD fDummy2 : 17 = 0;
    WORD wReserved = 0;
    WORD XonLim = 0;
    WORD XoffLim = 0;
    BYTE ByteSize = 8;
    BYTE Parity = NOPARITY;
    BYTE StopBits = ONESTOPBIT;
    char XonChar = 0x11;
    char XoffChar = 0x13;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    WORD wReserved1 = 0;
};

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};

// Opens a port exclusively: GENERIC_READ, GENERIC_WRITE or both select the
// open mode; access 0 opens for queries only (no reads, no writes). Returns
// INVALID_HANDLE_VALUE on failure, with the reason in GetLastError and in the
// debug output: ERROR_INVALID_PARAMETER (not a port name, not a character
// device), ERROR_FILE_NOT_FOUND (no link, or a dangling one),
// ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION (held by someone else),
// ERROR_DEVICE_NOT_CONNECTED (no device behind the node).
HANDLE CreateFileW(LPCWSTR portName, DWORD access, DWORD shareMode, void* securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Baud, data bits, parity, stop bits and parity checking (fParity) as the
// line has them; the flow-control fields report the line's state. SetCommState
// applies baud, ByteSize (5-8), Parity, StopBits and fParity in raw mode and
// always turns flow control off; it fails (ERROR_INVALID_PARAMETER) on a
// device that is not a terminal and on settings the line does not take.
BOOL GetCommState(HANDLE port, DCB* dcb);
BOOL SetCommState(HANDLE port, DCB* dcb);
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
BOOL ReadFile(HANDLE port, void* buffer, DWORD count, DWORD* bytesRead, void* overlapped);
BOOL WriteFile(HANDLE port, const void* buffer, DWORD count, DWORD* bytesWritten, void* overlapped);

// Waiting for received characters. SetCommMask chooses the events that
// WaitCommEvent waits for (EV_RXCHAR: a byte is there to read; the others are
// taken and never reported) and ends a WaitCommEvent in progress on another
// thread: it returns TRUE with *eventMask 0, as does the next one when no wait
// was in progress. WaitCommEvent otherwise waits without a time-out until a
// byte can be read (or the device went away, which the next read reports):
// TRUE with EV_RXCHAR. It fails with ERROR_INVALID_PARAMETER for a mask of 0
// or an overlapped record, and ERROR_OPERATION_ABORTED when the handle is
// closed meanwhile (at once, as for reads).
constexpr DWORD EV_RXCHAR = 0x0001;
constexpr DWORD EV_RXFLAG = 0x0002;
constexpr DWORD EV_TXEMPTY = 0x0004;
BOOL SetCommMask(HANDLE port, DWORD mask);
BOOL GetCommMask(HANDLE port, DWORD* mask);
BOOL WaitCommEvent(HANDLE port, DWORD* eventMask, void* overlapped);

// The line's state: cbInQue is the number of received bytes not read yet
// (errors, when given, reads 0: the line reports none). FALSE for a handle
// that is not an open port.
struct COMSTAT {
    DWORD cbInQue = 0;
    DWORD cbOutQue = 0;
};
BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status);
