#pragma once
// The receiver's protocol as a value: the commands it takes (formats without
// checksum, the port adds CR LF; each with the reader a receiver reads it
// with) and the sentence table of its replies (name, minimum fields, decoder
// and the writer a receiver writes it with). The receiver class and the
// reader speak through one from the program's end, the simulator from the
// receiver's; a second receiver family is a second value.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "receiver/received_sentence.h"
#include "receiver/receiver_command.h"
#include "receiver/sentence_writer.h"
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
    // The fields after the name, in the order decode reads them.
    void (*encode)(const kvSReceivedSentence& in, kvCSentenceWriter& out);
};

struct kvSCommandFormat {
    const wchar_t* format;
    // The fields after the command's name as the receiver reads them; FALSE
    // for a line it ignores.
    bool (*read)(const kvSReceiverProtocol& protocol, std::span<const std::string_view> fields,
                 kvSReceiverCommand& command);
};

struct kvSReceiverProtocol {
    std::span<const kvSReplyFormat> replies;
    kvSCommandFormat tuneAutomatic;      // takes the status interval (%d)
    kvSCommandFormat tuneManual;         // frequency (%lf), bit rate, status interval
    kvSCommandFormat requestFullStatus;  // the two take nothing
    kvSCommandFormat cancelFullStatus;
    unsigned maxStatusInterval;  // higher intervals are refused
};

// The beacon receiver's protocol ($GPMSK, $PCSI, $CRMSS).
const kvSReceiverProtocol& BeaconReceiverProtocol();

// The row of protocol whose name the text's body (up to '*') begins with,
// followed by ',', '*' or the end; null for none.
const kvSReplyFormat* FindReplyFormat(const kvSReceiverProtocol& protocol, std::wstring_view body);
// The name a reply of that kind begins with; empty when protocol has none.
const wchar_t* ReplyName(const kvSReceiverProtocol& protocol, kvEReceivedKind kind);
// A writer holding the reply as protocol's table writes it (name and fields;
// the caller frames it); none when protocol has no reply of that kind.
std::optional<kvCSentenceWriter> WriteReply(const kvSReceiverProtocol& protocol, const kvSReceivedSentence& reply);
// ParseReceivedSentence through protocol's table.
BOOL ParseReceivedSentence(const kvSReceiverProtocol& protocol, const wchar_t* text, kvSReceivedSentence* sentence,
                           bool* badValue = nullptr);
