// Arbitrary bytes, in arbitrary chunk sizes, through the sentence assembly
// into a bounded queue. Each chunk is one length byte (0 to 63 bytes follow)
// and the bytes themselves. Checks after every chunk: the assembly buffer is
// in bounds and terminated, the queue is bounded, and no text, queued or
// dropped, holds a control character (CR and LF least of all).
#include <cstdint>
#include <cstdlib>
#include <cwchar>

#include "receiver/sentence_assembly.h"
#include "receiver/sentence_queue.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckText(const wchar_t* text) {
    Check(text != nullptr);
    std::size_t length = std::wcslen(text);
    Check(length < kAssemblyCapacity);
    for (std::size_t at = 0; at < length; ++at) Check(text[at] >= L' ' && text[at] < 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kvCSentenceAssembler assembly;
    kvCStringList* queue = nullptr;
    auto sink = [&queue](const wchar_t* text) {
        CheckText(text);
        AppendBoundedSentence(&queue, text);
    };
    std::size_t at = 0;
    while (at < size) {
        std::size_t chunk = data[at++] % 64;
        if (chunk > size - at) chunk = size - at;
        assembly.ProcessReceivedBytes(data + at, static_cast<DWORD>(chunk), sink,
                                      [](const wchar_t* dropped) { CheckText(dropped); });
        at += chunk;
        Check(assembly.PendingLength() < kAssemblyCapacity);
        Check(assembly.Pending()[assembly.PendingLength()] == L'\0');
        CheckText(assembly.Pending());
        Check(kvCStringList::GetCount(queue) <= kSentenceQueueLimit);
    }
    for (const kvCStringList* node = queue; node; node = node->next) CheckText(node->text);
    kvCStringList::RemoveAll(&queue);
    return 0;
}
