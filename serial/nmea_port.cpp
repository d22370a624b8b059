#include "serial/nmea_port.h"

#include <cwchar>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "platform/kernel/threads.h"

namespace {

// A reply wait makes this many passes, each after a pause; only a pass that
// ends in an empty line counts, so other sentences extend the wait.
constexpr int kReplyPasses = 10;
constexpr DWORD kReplyPassPauseMs = 200;

constexpr BYTE kCarriageReturn = 0x0D;
constexpr BYTE kLineFeed = 0x0A;
constexpr BYTE kFirstKeptByte = 0x20;  // space
constexpr BYTE kLastKeptByte = 0x7F;   // DEL

}  // namespace

kvCNmeaPort::kvCNmeaPort(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize, DWORD stopBits,
                         DWORD accessMode)
    : kvCSerialPort(name, baudRate, parity, byteSize, stopBits, accessMode) {}

kvCNmeaPort::~kvCNmeaPort() = default;  // the queue belongs to the reader thread

// $CRMSS,27,18,313.0,100*4A\r\n arrives as the line "$CRMSS,27,18,313.0,100*4A"
// and then the empty line of the LF.
wchar_t* kvCNmeaPort::ReadLine(wchar_t* buffer, unsigned capacity) {
    if (readFromQueue) {
        // The caller holds the reader thread's queue lock. The head goes even
        // when the buffer has no room, as every pop does.
        if (sentenceQueue) {
            kvCStringList::PopText(sentenceQueue, buffer, capacity);
        } else if (buffer && capacity > 0) {
            buffer[0] = L'\0';
        }
        return buffer;
    }
    if (!buffer || capacity == 0) return buffer;
    buffer[0] = L'\0';
    unsigned stored = 0;
    BYTE byte = 0;
    while (stored + 1 < capacity && ReadByte(&byte)) {
        if (byte == kCarriageReturn || byte == kLineFeed) break;
        if (byte >= kFirstKeptByte && byte <= kLastKeptByte) buffer[stored++] = static_cast<wchar_t>(byte);
    }
    buffer[stored] = L'\0';
    return buffer;
}

BOOL FindReply(const wchar_t* line, const wchar_t* pattern, wchar_t* buffer, unsigned capacity) {
    if (!line || !pattern || !buffer || capacity == 0) return FALSE;
    const wchar_t* found = std::wcsstr(line, pattern);
    if (!found) return FALSE;
    std::size_t length = std::wcslen(found);
    if (length > capacity - 1) length = capacity - 1;
    std::wmemmove(buffer, found, length);  // line and buffer may be one
    buffer[length] = L'\0';
    return TRUE;
}

BOOL kvCNmeaPort::WaitForReply(const wchar_t* pattern, wchar_t* buffer, unsigned capacity) {
    if (!buffer || capacity == 0) return FALSE;
    std::unique_ptr<wchar_t[]> line(new (std::nothrow) wchar_t[capacity]);
    if (pattern && line) {
        for (int pass = 0; pass < kReplyPasses; ++pass) {
            Sleep(kReplyPassPauseMs);
            for (ReadLine(line.get(), capacity); line[0] != L'\0'; ReadLine(line.get(), capacity)) {
                if (FindReply(line.get(), pattern, buffer, capacity)) return TRUE;
                Sleep(0);  // other sentences are dropped; let their producer run
            }
        }
    }
    buffer[0] = L'\0';
    return FALSE;
}

BOOL kvCNmeaPort::WaitForReply(const wchar_t* pattern) {
    wchar_t reply[kReplyCapacity];
    return WaitForReply(pattern, reply, std::size(reply));
}

BOOL kvCNmeaPort::ReadFields(const wchar_t* pattern, kvCStringList** list) {
    if (!list) return FALSE;
    kvCStringList::RemoveAll(list);
    wchar_t reply[kReplyCapacity];
    if (!WaitForReply(pattern, reply, std::size(reply))) return FALSE;
    return SplitReplyFields(reply, pattern, list);
}

// $CRMSS,27,18,313.0,100*4A with the pattern "$CRMSS" gives 27, 18, 313.0, 100
// and 4A; $CRMSS,,,5 gives two empty fields and 5; a separator at the very end
// adds no empty field.
BOOL SplitReplyFields(const wchar_t* reply, const wchar_t* pattern, kvCStringList** list) {
    if (!reply || !pattern || !list) return FALSE;
    const std::size_t start = std::wcslen(pattern) + 1;  // the name and its separator
    if (std::wcslen(reply) <= start) return FALSE;
    std::wstring fields(reply + start);
    const unsigned before = kvCStringList::GetCount(*list);
    wchar_t* at = fields.data();
    while (*at != L'\0') {
        std::size_t length = std::wcscspn(at, L",*");
        bool last = at[length] == L'\0';
        at[length] = L'\0';
        kvCStringList::Append(list, at);
        if (last) break;
        at += length + 1;
    }
    return kvCStringList::GetCount(*list) > before ? TRUE : FALSE;
}
