#include "receiver/sentence_queue.h"

#include <new>

kvCQueuedSentence::kvCQueuedSentence(const wchar_t* text, const kvSReceivedSentence* parsed)
    : kvCStringList(text), isReply(parsed != nullptr), parsed(parsed ? *parsed : kvSReceivedSentence{}) {}

namespace {

// The reply an entry holds, or null. Entries the reader appended carry it;
// any other entry (put there by kvCStringList::Append) is parsed into scratch.
const kvSReceivedSentence* ReplyOf(const kvCStringList* node, kvSReceivedSentence& scratch) {
    if (const auto* queued = dynamic_cast<const kvCQueuedSentence*>(node))
        return queued->isReply ? &queued->parsed : nullptr;
    return ParseReceivedSentence(node->text, &scratch) ? &scratch : nullptr;
}

bool IsAcknowledgement(const kvCStringList* node) {
    kvSReceivedSentence scratch;
    const kvSReceivedSentence* reply = ReplyOf(node, scratch);
    return reply && reply->kind == kvEReceivedKind::kAcknowledgement;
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
    while (*slot && IsAcknowledgement(*slot)) slot = &(*slot)->next;
    if (!*slot) slot = queue;
    Unlink(slot);
}

}  // namespace

void AppendBoundedSentence(kvCStringList** queue, const wchar_t* text, unsigned limit) {
    kvSReceivedSentence parsed;
    const bool reply = text && ParseReceivedSentence(text, &parsed);
    AppendParsedSentence(queue, text, reply ? &parsed : nullptr, limit);
}

void AppendParsedSentence(kvCStringList** queue, const wchar_t* text, const kvSReceivedSentence* parsed,
                          unsigned limit) {
    if (!queue) return;
    auto* node = new (std::nothrow) kvCQueuedSentence(text, parsed);
    if (!node) return;
    if (text && !node->text) {  // the copy of the text failed
        delete node;
        return;
    }
    unsigned count = kvCStringList::GetCount(*queue);
    for (; count > 0 && count >= limit; --count) DropOldest(queue);
    kvCStringList** slot = queue;
    while (*slot) slot = &(*slot)->next;
    *slot = node;
}

BOOL TakeQueuedReply(kvCStringList** queue, kvEReceivedKind wanted, kvSReceivedSentence* reply) {
    if (!queue || !reply) return FALSE;
    // The entry that answers: the first of its kind, or for a signal-status
    // read the newest.
    const kvCStringList* answer = nullptr;
    const kvSReceivedSentence* answerReply = nullptr;
    kvSReceivedSentence scratch;
    kvSReceivedSentence answerScratch;
    for (const kvCStringList* node = *queue; node; node = node->next) {
        const kvSReceivedSentence* parsed = ReplyOf(node, scratch);
        if (!parsed || parsed->kind != wanted) continue;
        answer = node;
        // A parsed-here reply lives in scratch, which the next entry reuses.
        if (parsed == &scratch) {
            answerScratch = std::move(scratch);
            parsed = &answerScratch;
        }
        answerReply = parsed;
        if (wanted != kvEReceivedKind::kSignalStatus) break;
    }
    if (!answer) return FALSE;
    *reply = *answerReply;
    // Everything up to it goes, but acknowledgements another wait may want.
    kvCStringList** slot = queue;
    for (bool last = false; !last;) {
        last = *slot == answer;
        if (!last && wanted != kvEReceivedKind::kAcknowledgement && IsAcknowledgement(*slot))
            slot = &(*slot)->next;
        else
            Unlink(slot);
    }
    return TRUE;
}

void DropQueuedAcknowledgements(kvCStringList** queue) {
    if (!queue) return;
    for (kvCStringList** slot = queue; *slot;) {
        if (IsAcknowledgement(*slot))
            Unlink(slot);
        else
            slot = &(*slot)->next;
    }
}
