#pragma once
// The reader thread's sentence queue is a kvCStringList that nobody may read
// for a long time (the receiver reports every second while the user sits on
// the Configure page), so appending keeps it bounded.
#include "serial/string_list.h"

// Entries the queue keeps: the newest sentences of many seconds of traffic.
constexpr unsigned kSentenceQueueLimit = 32;

// Appends a copy of text. When the queue already holds limit entries, the
// oldest entry that is not an acknowledgement ("$PCSI,ACK") is dropped first,
// so a tune that waits for its acknowledgement still finds it; only a queue of
// nothing but acknowledgements loses its oldest one. The caller holds the
// queue's lock.
void AppendBoundedSentence(kvCStringList** queue, const wchar_t* text, unsigned limit = kSentenceQueueLimit);
