#pragma once
// The receiver's protocol as a value: the commands it takes (formats without
// checksum; the port adds CR LF) and the sentence table of its replies (name,
// minimum fields, decoder). The receiver, the reader and the simulator all
// speak through one; a second receiver family is a second value.
#include <cstddef>
#include <span>
#include <string>

#include "receiver/received_sentence.h"
#include "serial/string_list.h"

// The fields of one reply, read in order by a decoder; missing ones read 0,
// 0.0 or empty text. A number that overflows or is not finite marks the
// whole reply unusable.
class kvCReplyFields {
public:
    kvCReplyFields() = default;
    ~kvCReplyFields() { kvCStringList::RemoveAll(&head); }
    kvCReplyFields(const kvCReplyFields&) = delete;
    kvCReplyFields& operator=(const kvCReplyFields&) = delete;

    std::wstring Text();
    LONG Integer();
    double Real();

    kvCStringList* head = nullptr;
    bool valuesFit = true;
};

struct kvSReplyFormat {
    kvEReceivedKind kind;
    const wchar_t* name;  // what the text begins with: "$CRMSS", "$PCSI,ACK"
    unsigned minimumFields;
    void (*decode)(kvCReplyFields& fields, kvSReceivedSentence& out);
};

struct kvSReceiverProtocol {
    std::span<const kvSReplyFormat> replies;
    const wchar_t* tuneAutomaticFormat;  // takes the status interval (%d)
    const wchar_t* tuneManualFormat;     // frequency (%lf), bit rate, status interval
    const wchar_t* requestFullStatus;
    const wchar_t* cancelFullStatus;
    unsigned maxStatusInterval;  // higher intervals are refused
};

// The beacon receiver's protocol ($GPMSK, $PCSI, $CRMSS).
const kvSReceiverProtocol& BeaconReceiverProtocol();

// The row of protocol whose name the text's body (up to '*') begins with,
// followed by ',', '*' or the end; null for none.
const kvSReplyFormat* FindReplyFormat(const kvSReceiverProtocol& protocol, std::wstring_view body);
// The name a reply of that kind begins with; empty when protocol has none.
const wchar_t* ReplyName(const kvSReceiverProtocol& protocol, kvEReceivedKind kind);
// ParseReceivedSentence through protocol's table.
BOOL ParseReceivedSentence(const kvSReceiverProtocol& protocol, const wchar_t* text, kvSReceivedSentence* sentence,
                           bool* badValue = nullptr);
