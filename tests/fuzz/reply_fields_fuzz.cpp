// Reply splitting over arbitrary text: a line from the receiver (any bytes)
// and a pattern are taken through the steps ReadFields makes, finding the
// reply in the line, splitting it into fields and reading every field back,
// and through the queue-mode line read with an arbitrary buffer size.
//
// Input: byte 0 = pattern length (mod 16), byte 1 = line buffer capacity,
// then the pattern, then the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

#include "platform/kernel/text.h"
#include "serial/nmea_port.h"
#include "serial/string_list.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckSplit(const wchar_t* reply, const wchar_t* pattern) {
    kvCStringList* fields = nullptr;
    BOOL split = SplitReplyFields(reply, pattern, &fields);
    const std::size_t start = std::wcslen(pattern) + 1;
    const std::size_t length = std::wcslen(reply);
    Require(split == (fields != nullptr));
    Require(!split || length > start);
    std::size_t characters = 0;
    for (const kvCStringList* node = fields; node; node = node->next) {
        Require(node->text != nullptr);
        Require(std::wcspbrk(node->text, L",*") == nullptr);
        characters += std::wcslen(node->text) + 1;  // with its separator
    }
    Require(!split || characters <= length - start + 1);
    // Every field is read once, as text, integer or real, as the status reads do.
    for (int kind = 0; fields; kind = (kind + 1) % 3) {
        wchar_t text[16];
        if (kind == 0) kvCStringList::PopText(&fields, text, std::size(text));
        if (kind == 1) kvCStringList::PopInteger(&fields);
        if (kind == 2) kvCStringList::PopReal(&fields);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t patternLength = std::min<std::size_t>(static_cast<std::uint8_t>(bytes[0]) % 16, size - 2);
    unsigned capacity = static_cast<std::uint8_t>(bytes[1]);
    // Texts end at their first NUL, as the callers' terminated texts do.
    std::wstring pattern = MultiByteToWide(bytes.substr(2, patternLength)).c_str();
    std::wstring line = MultiByteToWide(bytes.substr(2 + patternLength)).c_str();

    wchar_t reply[kReplyCapacity];
    if (FindReply(line.c_str(), pattern.c_str(), reply, std::size(reply))) {
        Require(std::wcslen(reply) < std::size(reply));
        Require(std::wcsncmp(reply, pattern.c_str(), std::min(pattern.size(), std::wcslen(reply))) == 0);
        CheckSplit(reply, pattern.c_str());
    }
    CheckSplit(line.c_str(), pattern.c_str());

    kvCStringList* queue = nullptr;
    kvCStringList::Append(&queue, line.c_str());
    kvCNmeaPort port(L"COM1:", 4800, 0, 8, 0, 0);
    port.SetSentenceQueue(&queue);
    port.SetReadFromQueue(TRUE);
    wchar_t read[256];
    port.ReadLine(read, capacity);
    Require(queue == nullptr);
    Require(capacity == 0 || std::wcslen(read) < capacity);
    return 0;
}
