#pragma once
// The reader thread's sentence queue is a kvCStringList that nobody may read
// for a long time (the receiver reports every second while the user sits on
// the Configure page), so appending keeps it bounded; and the reply waits
// take from it what they need. A sentence is parsed once, when the reader
// assembles it: its queue entry carries the parsed reply beside the text
// (the text stays for the port's ReadLine).
#include "receiver/received_sentence.h"
#include "serial/string_list.h"

// A queue entry as the reader appends it: the text and what it parsed to.
class kvCQueuedSentence final : public kvCStringList {
public:
    // parsed null: the text is none of the receiver's replies.
    kvCQueuedSentence(const wchar_t* text, const kvSReceivedSentence* parsed);

    const bool isReply;
    const kvSReceivedSentence parsed;
};

// Entries the queue keeps: the newest sentences of many seconds of traffic.
constexpr unsigned kSentenceQueueLimit = 32;

// Appends a copy of text. When the queue already holds limit entries, the
// oldest entry that is not an acknowledgement ("$PCSI,ACK") is dropped first,
// so a tune that waits for its acknowledgement still finds it; only a queue of
// nothing but acknowledgements loses its oldest one. The caller holds the
// queue's lock.
void AppendBoundedSentence(kvCStringList** queue, const wchar_t* text, unsigned limit = kSentenceQueueLimit);
// The same for a text already parsed (parsed null: not a reply); the entry
// keeps the parsed reply, so no wait parses it again.
void AppendParsedSentence(kvCStringList** queue, const wchar_t* text, const kvSReceivedSentence* parsed,
                          unsigned limit = kSentenceQueueLimit);

// One pass of a reply wait over what is queued now; TRUE with *reply when the
// wanted reply was there. The reply is the first queued one of its kind, or
// for a signal status the newest (so older readings are dropped). The
// entries up to and including it are taken, except acknowledgements when
// the wait is for something else: they stay for the wait that wants them.
// With no such reply queued, nothing is taken. The caller holds the queue's
// lock.
BOOL TakeQueuedReply(kvCStringList** queue, kvEReceivedKind wanted, kvSReceivedSentence* reply);

// Takes every queued acknowledgement and nothing else. An acknowledgement
// still queued when a command goes out answers an earlier one; left there,
// it would pass for the answer to the new command. The caller holds the
// queue's lock.
void DropQueuedAcknowledgements(kvCStringList** queue);
