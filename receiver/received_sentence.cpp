// Checking and parsing a received sentence.
//
// The protocol's table (receiver_protocol.h) maps each reply the system
// reads to its name, the fields it needs and its decoder, as NMEA drivers do. Parsing checks the checksum
// first, so no field of a corrupt sentence is ever read; then it finds the
// row whose name the text begins with (followed by ',', '*' or the end),
// splits the fields between the name and the '*' and hands them to the
// row's decoder. Missing trailing fields read as 0, 0.0 or empty text, as a
// short reply always has; `complete` says whether the minimum came. Numbers
// read in the "C" form; one whose digits overflow its type, or a real that
// is not finite, makes the whole sentence unusable.
#include "receiver/received_sentence.h"

#include <cwchar>
#include <string_view>

#include "receiver/receiver_protocol.h"
#include "serial/nmea_port.h"

namespace {

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

}  // namespace

kvEChecksum CheckSentenceChecksum(const wchar_t* text, unsigned* carried, unsigned* computed) {
    if (carried) *carried = 0;
    if (computed) *computed = 0;
    if (!text || text[0] != L'$') return kvEChecksum::kNone;
    const wchar_t* star = std::wcschr(text, L'*');
    if (!star) return kvEChecksum::kNone;
    const unsigned sum = SentenceChecksum(std::wstring_view(text + 1, static_cast<std::size_t>(star - text - 1)));
    const int high = HexValue(star[1]);
    const int low = high < 0 ? -1 : HexValue(star[2]);
    if (low < 0 || star[3] != L'\0') return kvEChecksum::kBad;
    const unsigned given = static_cast<unsigned>(high * 16 + low);
    if (given == sum) return kvEChecksum::kGood;
    if (carried) *carried = given;
    if (computed) *computed = sum;
    return kvEChecksum::kBad;
}

std::wstring SentenceName(const wchar_t* text) {
    if (!text || text[0] != L'$') return {};
    return std::wstring(text, std::wcscspn(text, L",*"));
}

const wchar_t* ReplyName(kvEReceivedKind kind) { return ReplyName(BeaconReceiverProtocol(), kind); }

BOOL ParseReceivedSentence(const wchar_t* text, kvSReceivedSentence* sentence, bool* badValue) {
    return ParseReceivedSentence(BeaconReceiverProtocol(), text, sentence, badValue);
}

BOOL ParseReceivedSentence(const kvSReceiverProtocol& protocol, const wchar_t* text, kvSReceivedSentence* sentence,
                           bool* badValue) {
    if (badValue) *badValue = false;
    if (!text || !sentence || CheckSentenceChecksum(text) == kvEChecksum::kBad) return FALSE;
    std::wstring_view body(text);
    body = body.substr(0, body.find(L'*'));
    const kvSReplyFormat* format = FindReplyFormat(protocol, body);
    if (!format) return FALSE;
    kvSReceivedSentence parsed;
    parsed.kind = format->kind;
    kvCReplyFields fields;
    // The name, its separator, and the fields up to the checksum.
    const std::wstring reply(body);
    SplitReplyFields(reply.c_str(), format->name, &fields.head);
    parsed.fieldCount = kvCStringList::GetCount(fields.head);
    parsed.complete = parsed.fieldCount >= format->minimumFields;
    format->decode(fields, parsed);
    // No receiver sends such a number: the sentence is as corrupt as one
    // whose checksum is wrong.
    if (!fields.valuesFit) {
        if (badValue) *badValue = true;
        return FALSE;
    }
    *sentence = std::move(parsed);
    return TRUE;
}
