// The beacon receiver's sentence table and the lookups over any table.
#include "receiver/receiver_protocol.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>
#include <variant>

#include "receiver/receiver_sentences.h"
#include "serial/nmea_port.h"

std::wstring kvCReplyFields::Text() {
    wchar_t buffer[kReplyCapacity];
    return kvCStringList::PopText(&head, buffer, std::size(buffer));
}

LONG kvCReplyFields::Integer() {
    LONG value = 0;
    // The flag is cleared here and not set back, so one bad number marks the whole reply even
    // though the decoder goes on reading the fields after it.
    if (!kvCStringList::PopCheckedInteger(&head, value)) valuesFit = false;
    return value;
}

double kvCReplyFields::Real() {
    double value = 0.0;
    if (!kvCStringList::PopCheckedReal(&head, value)) valuesFit = false;
    return value;
}

namespace {

void ReadField(kvCReplyFields& fields, std::wstring& out) { out = fields.Text(); }
void ReadField(kvCReplyFields& fields, LONG& out) { out = fields.Integer(); }
void ReadField(kvCReplyFields& fields, double& out) { out = fields.Real(); }
void WriteField(kvCSentenceWriter& out, const std::wstring& value) { out.Text(value); }
void WriteField(kvCSentenceWriter& out, LONG value) { out.Integer(value); }
void WriteField(kvCSentenceWriter& out, double value) { out.Real(value); }

// A reply's fields in the order they come, read and written alike.
template <typename Reply>
using kvTReplyField = std::variant<std::wstring Reply::*, LONG Reply::*, double Reply::*>;

// Each read takes the next field off the list, so the layout's order must be the order of the
// fields in the sentence. The visit turns an entry into its member pointer, and the type of that
// member selects the ReadField overload.
template <typename Reply, std::size_t count>
void DecodeLayout(const kvTReplyField<Reply> (&layout)[count], kvCReplyFields& fields, Reply& out) {
    for (const kvTReplyField<Reply>& field : layout)
        std::visit([&](auto member) { ReadField(fields, out.*member); }, field);
}

// Walks the same layout as DecodeLayout, so a field moved in the table moves for both directions
// at once.
template <typename Reply, std::size_t count>
void EncodeLayout(const kvTReplyField<Reply> (&layout)[count], const Reply& in, kvCSentenceWriter& out) {
    for (const kvTReplyField<Reply>& field : layout)
        std::visit([&](auto member) { WriteField(out, in.*member); }, field);
}

const kvTReplyField<kvSSignalStatus> kSignalStatusLayout[] = {
    &kvSSignalStatus::signalStrength,
    &kvSSignalStatus::signalToNoise,
    &kvSSignalStatus::frequency,
    &kvSSignalStatus::mskRate,
};
// A member added to the layout without raising the minimum field count, or the reverse, stops the
// build.
static_assert(std::size(kSignalStatusLayout) == kSignalStatusFields);

// $CRMSS,27,18,313.0,100*4A
void DecodeSignalStatus(kvCReplyFields& fields, kvSReceivedSentence& out) {
    DecodeLayout(kSignalStatusLayout, fields, out.signalStatus);
}
void EncodeSignalStatus(const kvSReceivedSentence& in, kvCSentenceWriter& out) {
    EncodeLayout(kSignalStatusLayout, in.signalStatus, out);
}

// $PCSI,ACK*6C
void DecodeAcknowledgement(kvCReplyFields&, kvSReceivedSentence&) {}
void EncodeAcknowledgement(const kvSReceivedSentence&, kvCSentenceWriter&) {}

// In the sample sentence below, BCN goes to field1, 12 to field2, 313.0 to frequency, M to field4,
// 100 to mskRate, LOCK to field6, 45 to signalStrength, 18 to signalToNoise, OK to field9, 1 to
// field10, 491 to stationId, V1.0 to field12 and the last 1 to field13.
const kvTReplyField<kvSFullStatus> kFullStatusLayout[] = {
    &kvSFullStatus::field1,         &kvSFullStatus::field2,        &kvSFullStatus::frequency,
    &kvSFullStatus::field4,         &kvSFullStatus::mskRate,       &kvSFullStatus::field6,
    &kvSFullStatus::signalStrength, &kvSFullStatus::signalToNoise, &kvSFullStatus::field9,
    &kvSFullStatus::field10,        &kvSFullStatus::stationId,     &kvSFullStatus::field12,
    &kvSFullStatus::field13,
};
static_assert(std::size(kFullStatusLayout) == kFullStatusFields);

// $PCSI,CS0,BCN,12,313.0,M,100,LOCK,45,18,OK,1,491,V1.0,1*74
void DecodeFullStatus(kvCReplyFields& fields, kvSReceivedSentence& out) {
    DecodeLayout(kFullStatusLayout, fields, out.fullStatus);
}
void EncodeFullStatus(const kvSReceivedSentence& in, kvCSentenceWriter& out) {
    EncodeLayout(kFullStatusLayout, in.fullStatus, out);
}

// Decimal digits only, value within [low, high].
bool ReadBoundedInteger(std::string_view text, int low, int high, int& value) {
    // from_chars takes a minus sign, so "-0" would otherwise pass as 0 where low is 0; a leading
    // blank or '+' it refuses by itself.
    if (text.empty() || text.front() == '-') return false;
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The whole field must be used up: "100x" parses as 100 but stops at the x and is refused. On
    // a refusal value keeps its old content.
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// " 99.5", "313.0", "313": leading blanks, then a plain positive decimal.
bool ReadFrequency(std::string_view text, double& kHz) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // Demands a digit first, which shuts out a minus sign, ".5" and the words "inf" and "nan" that
    // from_chars accepts.
    if (text.empty() || !(text.front() >= '0' && text.front() <= '9')) return false;
    double parsed = 0.0;
    // With the fixed format an exponent is not read: "1e3" stops after the 1 and fails the end
    // check below.
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (!std::isfinite(parsed) || parsed <= 0.0 || parsed >= 10000.0) return false;
    kHz = parsed;
    return true;
}

// A mode letter and its value: "A" ignores the value (searched), "M" needs it.
template <typename Read>
bool ReadModeField(std::string_view value, std::string_view mode, bool& fixed, Read read) {
    if (mode == "A") {
        // read is not called, so the value field may hold anything and the caller's number keeps
        // its default.
        fixed = false;
        return true;
    }
    if (mode != "M") return false;
    fixed = true;
    return read(value);
}

constexpr int kMaxBitRateField = 999;

// $GPMSK,313.0,M,100,M,1 (frequency, its mode, rate, its mode, status
// interval); either tune format, and a frequency or rate fixed alone.
bool ReadTune(const kvSReceiverProtocol& protocol, std::span<const std::string_view> fields,
              kvSReceiverCommand& command) {
    // Empty fields count: "$GPMSK,,A,,A,1" arrives as "", "A", "", "A", "1".
    if (fields.size() != 5) return false;
    command.kind = kvECommandKind::kTune;
    // The first part that fails ends the chain with command partly filled, so the caller must
    // discard it on false. The fields "313.0", "M", "", "A", "1" fix the frequency and leave the
    // rate searched.
    return ReadModeField(fields[0], fields[1], command.frequencyFixed,
                         [&](std::string_view text) { return ReadFrequency(text, command.frequencyKHz); }) &&
           ReadModeField(fields[2], fields[3], command.rateFixed,
                         [&](std::string_view text) {
                             return ReadBoundedInteger(text, 1, kMaxBitRateField, command.bitRate);
                         }) &&
           ReadBoundedInteger(fields[4], 0, static_cast<int>(protocol.maxStatusInterval), command.statusInterval);
}

// $PCSI,1 or $PCSI,1,1 asks for the full status.
bool ReadFullStatusOn(const kvSReceiverProtocol&, std::span<const std::string_view> fields,
                      kvSReceiverCommand& command) {
    command.kind = kvECommandKind::kFullStatusOn;
    // The size is tested before fields[0] is touched, since a bare "$PCSI" brings no fields. The
    // pair "1", "0" is refused here and so left to ReadFullStatusOff.
    return (fields.size() == 1 || (fields.size() == 2 && fields[1] == "1")) && fields[0] == "1";
}

// $PCSI,1,0 withdraws it.
bool ReadFullStatusOff(const kvSReceiverProtocol&, std::span<const std::string_view> fields,
                       kvSReceiverCommand& command) {
    command.kind = kvECommandKind::kFullStatusOff;
    return fields.size() == 2 && fields[0] == "1" && fields[1] == "0";
}

const kvSReplyFormat kBeaconReplies[] = {
    {kvEReceivedKind::kAcknowledgement, kAcknowledgementName, 0, DecodeAcknowledgement, EncodeAcknowledgement},
    {kvEReceivedKind::kSignalStatus, kSignalStatusName, kSignalStatusFields, DecodeSignalStatus, EncodeSignalStatus},
    {kvEReceivedKind::kFullStatus, kFullStatusName, kFullStatusFields, DecodeFullStatus, EncodeFullStatus},
};

// The initialisers are positional and must follow the member order of kvSReceiverProtocol. Both
// tune rows share one reader, so the first row already accepts either form.
const kvSReceiverProtocol kBeaconProtocol{
    kBeaconReplies,
    {kTuneAutomaticFormat, ReadTune},
    {kTuneManualFormat, ReadTune},
    {kRequestFullStatusSentence, ReadFullStatusOn},
    {kCancelFullStatusSentence, ReadFullStatusOff},
    kMaxStatusInterval,
};

bool EndsName(wchar_t c) { return c == L',' || c == L'*' || c == L'\0'; }

}  // namespace

const kvSReceiverProtocol& BeaconReceiverProtocol() { return kBeaconProtocol; }

const kvSReplyFormat* FindReplyFormat(const kvSReceiverProtocol& protocol, std::wstring_view body) {
    for (const kvSReplyFormat& format : protocol.replies) {
        std::wstring_view name = format.name;
        // The character after the name must end it: "$CRMSS,27" matches while "$CRMSSX" does not.
        // A body shorter than the name fails the comparison, because substr then returns less than
        // the name.
        if (body.substr(0, name.size()) == name && (body.size() == name.size() || EndsName(body[name.size()])))
            return &format;
    }
    return nullptr;
}

std::optional<kvCSentenceWriter> WriteReply(const kvSReceiverProtocol& protocol, const kvSReceivedSentence& reply) {
    for (const kvSReplyFormat& format : protocol.replies) {
        if (format.kind != reply.kind) continue;
        kvCSentenceWriter writer(format.name);
        if (format.encode) format.encode(reply, writer);
        return writer;
    }
    return std::nullopt;
}

const wchar_t* ReplyName(const kvSReceiverProtocol& protocol, kvEReceivedKind kind) {
    for (const kvSReplyFormat& format : protocol.replies)
        if (format.kind == kind) return format.name;
    // An empty string rather than null, so the result can be used as text without a check.
    return L"";
}
