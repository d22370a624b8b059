#include "receiver/sentence_queue.h"

#include <cwchar>

#include "receiver/receiver_sentences.h"

namespace {

bool IsAcknowledgement(const kvCStringList* node) {
    return node->text && std::wcsstr(node->text, kAcknowledgementName);
}

// Unlinks and frees the oldest entry that is not an acknowledgement, or the
// oldest of all when every entry is one.
void DropOldest(kvCStringList** queue) {
    kvCStringList** slot = queue;
    while (*slot && IsAcknowledgement(*slot)) slot = &(*slot)->next;
    if (!*slot) slot = queue;
    kvCStringList* dropped = *slot;
    *slot = dropped->next;
    dropped->next = nullptr;
    delete dropped;
}

}  // namespace

void AppendBoundedSentence(kvCStringList** queue, const wchar_t* text, unsigned limit) {
    if (!queue) return;
    unsigned count = kvCStringList::GetCount(*queue);
    for (; count > 0 && count >= limit; --count) DropOldest(queue);
    kvCStringList::Append(queue, text);
}
