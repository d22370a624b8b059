// Checking and parsing a received sentence.
//
// One table maps each reply the system reads to its name, the fields it
// needs and its decoder, as NMEA drivers do. Parsing checks the checksum
// first, so no field of a corrupt sentence is ever read; then it finds the
// row whose name the text begins with (followed by ',', '*' or the end),
// splits the fields between the name and the '*' and hands them to the
// row's decoder. Missing trailing fields read as 0, 0.0 or empty text, as a
// short reply always has; `complete` says whether the minimum came. Numbers
// read in the "C" form; one whose digits overflow its type, or a real that
// is not finite, makes the whole sentence unusable.
#include "receiver/received_sentence.h"

#include <cwchar>
#include <iterator>
#include <string_view>
#include <variant>

#include "receiver/receiver_sentences.h"
#include "serial/nmea_port.h"
#include "serial/string_list.h"

namespace {

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

// Owns a field list for one decode, so every return releases it.
class kvCFields {
public:
    kvCFields() = default;
    ~kvCFields() { kvCStringList::RemoveAll(&head); }
    kvCFields(const kvCFields&) = delete;
    kvCFields& operator=(const kvCFields&) = delete;

    std::wstring Text() {
        wchar_t buffer[kReplyCapacity];
        return kvCStringList::PopText(&head, buffer, std::size(buffer));
    }
    LONG Integer() {
        LONG value = 0;
        if (!kvCStringList::PopCheckedInteger(&head, value)) valuesFit = false;
        return value;
    }
    double Real() {
        double value = 0.0;
        if (!kvCStringList::PopCheckedReal(&head, value)) valuesFit = false;
        return value;
    }

    kvCStringList* head = nullptr;
    bool valuesFit = true;  // false once a number overflowed or was not finite
};

// $CRMSS,27,18,313.0,100*4A
void DecodeSignalStatus(kvCFields& fields, kvSReceivedSentence& out) {
    kvSSignalStatus& status = out.signalStatus;
    status.signalStrength = fields.Integer();
    status.signalToNoise = fields.Integer();
    status.frequency = fields.Real();
    status.mskRate = fields.Integer();
}

// $PCSI,ACK*6C
void DecodeAcknowledgement(kvCFields&, kvSReceivedSentence&) {}

void ReadField(kvCFields& fields, std::wstring& out) { out = fields.Text(); }
void ReadField(kvCFields& fields, LONG& out) { out = fields.Integer(); }
void ReadField(kvCFields& fields, double& out) { out = fields.Real(); }

// The 13 fields in the order they come.
using kvTFullStatusField =
    std::variant<std::wstring kvSFullStatus::*, LONG kvSFullStatus::*, double kvSFullStatus::*>;
const kvTFullStatusField kFullStatusLayout[] = {
    &kvSFullStatus::field1,         &kvSFullStatus::field2,        &kvSFullStatus::frequency,
    &kvSFullStatus::field4,         &kvSFullStatus::mskRate,       &kvSFullStatus::field6,
    &kvSFullStatus::signalStrength, &kvSFullStatus::signalToNoise, &kvSFullStatus::field9,
    &kvSFullStatus::field10,        &kvSFullStatus::stationId,     &kvSFullStatus::field12,
    &kvSFullStatus::field13,
};
static_assert(std::size(kFullStatusLayout) == kFullStatusFields);

// $PCSI,CS0,BCN,12,313.0,M,100,LOCK,45,18,OK,1,491,V1.0,1*74
void DecodeFullStatus(kvCFields& fields, kvSReceivedSentence& out) {
    for (const kvTFullStatusField& field : kFullStatusLayout)
        std::visit([&](auto member) { ReadField(fields, out.fullStatus.*member); }, field);
}

struct kvSSentenceFormat {
    kvEReceivedKind kind;
    const wchar_t* sentence;
    unsigned minimumFields;
    void (*decode)(kvCFields& fields, kvSReceivedSentence& out);
};

const kvSSentenceFormat kFormats[] = {
    {kvEReceivedKind::kAcknowledgement, kAcknowledgementName, 0, DecodeAcknowledgement},
    {kvEReceivedKind::kSignalStatus, kSignalStatusName, kSignalStatusFields, DecodeSignalStatus},
    {kvEReceivedKind::kFullStatus, kFullStatusName, kFullStatusFields, DecodeFullStatus},
};

bool EndsName(wchar_t c) { return c == L',' || c == L'*' || c == L'\0'; }

const kvSSentenceFormat* FindFormat(std::wstring_view body) {
    for (const kvSSentenceFormat& format : kFormats) {
        std::wstring_view name = format.sentence;
        if (body.substr(0, name.size()) == name && (body.size() == name.size() || EndsName(body[name.size()])))
            return &format;
    }
    return nullptr;
}

}  // namespace

kvEChecksum CheckSentenceChecksum(const wchar_t* text, unsigned* carried, unsigned* computed) {
    if (carried) *carried = 0;
    if (computed) *computed = 0;
    if (!text || text[0] != L'$') return kvEChecksum::kNone;
    const wchar_t* star = std::wcschr(text, L'*');
    if (!star) return kvEChecksum::kNone;
    unsigned sum = 0;
    for (const wchar_t* at = text + 1; at != star; ++at) sum ^= static_cast<unsigned>(*at) & 0xFF;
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

const wchar_t* ReplyName(kvEReceivedKind kind) {
    for (const kvSSentenceFormat& format : kFormats)
        if (format.kind == kind) return format.sentence;
    return L"";
}

BOOL ParseReceivedSentence(const wchar_t* text, kvSReceivedSentence* sentence, bool* badValue) {
    if (badValue) *badValue = false;
    if (!text || !sentence || CheckSentenceChecksum(text) == kvEChecksum::kBad) return FALSE;
    std::wstring_view body(text);
    body = body.substr(0, body.find(L'*'));
    const kvSSentenceFormat* format = FindFormat(body);
    if (!format) return FALSE;
    kvSReceivedSentence parsed;
    parsed.kind = format->kind;
    kvCFields fields;
    // The name, its separator, and the fields up to the checksum.
    const std::wstring reply(body);
    SplitReplyFields(reply.c_str(), format->sentence, &fields.head);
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
