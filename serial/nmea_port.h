#pragma once
// A serial port that reads NMEA-style text lines, from the device or from the
// reader thread's sentence queue, waits for replies and splits them.
#include "serial/serial_port.h"
#include "serial/string_list.h"

class kvCNmeaPort : public kvCSerialPort {
public:
    kvCNmeaPort(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize, DWORD stopBits,
                DWORD accessMode);
    ~kvCNmeaPort() override;

    void SetSentenceQueue(kvCStringList** head) { sentenceQueue = head; }
    void SetReadFromQueue(BOOL flag) { readFromQueue = flag; }

    wchar_t* ReadLine(wchar_t* buffer, unsigned capacity);
    BOOL WaitForReply(const wchar_t* pattern, wchar_t* buffer, unsigned capacity);
    BOOL WaitForReply(const wchar_t* pattern);
    BOOL ReadFields(const wchar_t* pattern, kvCStringList** list);

protected:
    kvCStringList** sentenceQueue = nullptr;
    BOOL readFromQueue = FALSE;
};

// Callers in this system read lines into buffers of this many characters.
constexpr unsigned kReplyCapacity = 512;

// When line contains pattern, copies the text from its first occurrence on
// into buffer (cut to capacity - 1 characters and terminated) and returns
// TRUE; otherwise leaves buffer alone. Pure, as SplitReplyFields.
BOOL FindReply(const wchar_t* line, const wchar_t* pattern, wchar_t* buffer, unsigned capacity);

// Splits a reply (the text from the pattern onwards) into fields after the
// pattern and its separator, at ',' and '*'. Pure, so it can be tested and
// fuzzed on a buffer. TRUE when at least one field was appended.
BOOL SplitReplyFields(const wchar_t* reply, const wchar_t* pattern, kvCStringList** list);
