// Arbitrary texts through the checksum check, the parse table and the reply
// waits' take from a queue. Input: lines separated by '\n', each byte one
// character. Checks: a parsed sentence never has a wrong checksum or a
// frequency that is not finite, its field count and completeness agree, and
// every take leaves a well-formed queue that only loses entries.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "receiver/received_sentence.h"
#include "receiver/sentence_queue.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void ParseOne(const std::wstring& text) {
    const kvEChecksum checksum = CheckSentenceChecksum(text.c_str());
    kvSReceivedSentence sentence;
    bool badValue = false;
    if (ParseReceivedSentence(text.c_str(), &sentence, &badValue)) {
        Check(!badValue);
        // What reaches the controller and status.json is a finite number.
        Check(std::isfinite(sentence.signalStatus.frequency) && std::isfinite(sentence.fullStatus.frequency));
        Check(checksum != kvEChecksum::kBad);
        Check(text[0] == L'$');
        Check(sentence.complete == (sentence.fieldCount >= (sentence.kind == kvEReceivedKind::kSignalStatus ? 4u
                                                            : sentence.kind == kvEReceivedKind::kFullStatus ? 13u
                                                                                                             : 0u)));
    }
    const std::wstring name = SentenceName(text.c_str());
    Check(name.size() <= text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kvCStringList* queue = nullptr;
    std::wstring line;
    for (std::size_t at = 0; at <= size; ++at) {
        if (at == size || data[at] == '\n') {
            ParseOne(line);
            kvCStringList::Append(&queue, line.c_str());
            line.clear();
        } else if (data[at] != 0) {
            line += static_cast<wchar_t>(data[at]);
        }
    }
    for (kvEReceivedKind wanted :
         {kvEReceivedKind::kSignalStatus, kvEReceivedKind::kFullStatus, kvEReceivedKind::kAcknowledgement}) {
        const unsigned before = kvCStringList::GetCount(queue);
        kvSReceivedSentence reply;
        const BOOL found = TakeQueuedReply(&queue, wanted, &reply);
        const unsigned after = kvCStringList::GetCount(queue);
        Check(after <= before);
        Check(found ? after < before && reply.kind == wanted : after == before);
    }
    kvCStringList::RemoveAll(&queue);
    return 0;
}
