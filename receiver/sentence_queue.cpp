#include "receiver/sentence_queue.h"

namespace {

bool IsAcknowledgement(const wchar_t* text) {
    kvSReceivedSentence parsed;
    return ParseReceivedSentence(text, &parsed) && parsed.kind == kvEReceivedKind::kAcknowledgement;
}

// Unlinks and frees the entry in *slot; *slot is then the one after it.
void Unlink(kvCStringList** slot) {
    kvCStringList* taken = *slot;
    *slot = taken->next;
    taken->next = nullptr;
    delete taken;
}

// Unlinks and frees the oldest entry that is not an acknowledgement, or the
// oldest of all when every entry is one.
void DropOldest(kvCStringList** queue) {
    kvCStringList** slot = queue;
    while (*slot && IsAcknowledgement((*slot)->text)) slot = &(*slot)->next;
    if (!*slot) slot = queue;
    Unlink(slot);
}

}  // namespace

void AppendBoundedSentence(kvCStringList** queue, const wchar_t* text, unsigned limit) {
    if (!queue) return;
    unsigned count = kvCStringList::GetCount(*queue);
    for (; count > 0 && count >= limit; --count) DropOldest(queue);
    kvCStringList::Append(queue, text);
}

BOOL TakeQueuedReply(kvCStringList** queue, kvEReceivedKind wanted, kvSReceivedSentence* reply) {
    if (!queue || !reply) return FALSE;
    // The entry that answers: the first of its kind, or for a signal-status
    // read the newest.
    const kvCStringList* answer = nullptr;
    for (const kvCStringList* node = *queue; node; node = node->next) {
        kvSReceivedSentence parsed;
        if (!ParseReceivedSentence(node->text, &parsed) || parsed.kind != wanted) continue;
        answer = node;
        *reply = std::move(parsed);
        if (wanted != kvEReceivedKind::kSignalStatus) break;
    }
    if (!answer) return FALSE;
    // Everything up to it goes, but acknowledgements another wait may want.
    kvCStringList** slot = queue;
    for (bool last = false; !last;) {
        last = *slot == answer;
        if (!last && wanted != kvEReceivedKind::kAcknowledgement && IsAcknowledgement((*slot)->text))
            slot = &(*slot)->next;
        else
            Unlink(slot);
    }
    return TRUE;
}

void DropQueuedAcknowledgements(kvCStringList** queue) {
    if (!queue) return;
    for (kvCStringList** slot = queue; *slot;) {
        if (IsAcknowledgement((*slot)->text))
            Unlink(slot);
        else
            slot = &(*slot)->next;
    }
}
