// The beacon receiver's sentence table and the lookups over any table.
#include "receiver/receiver_protocol.h"

#include <iterator>
#include <variant>

#include "receiver/receiver_sentences.h"
#include "serial/nmea_port.h"

std::wstring kvCReplyFields::Text() {
    wchar_t buffer[kReplyCapacity];
    return kvCStringList::PopText(&head, buffer, std::size(buffer));
}

LONG kvCReplyFields::Integer() {
    LONG value = 0;
    if (!kvCStringList::PopCheckedInteger(&head, value)) valuesFit = false;
    return value;
}

double kvCReplyFields::Real() {
    double value = 0.0;
    if (!kvCStringList::PopCheckedReal(&head, value)) valuesFit = false;
    return value;
}

namespace {

// $CRMSS,27,18,313.0,100*4A
void DecodeSignalStatus(kvCReplyFields& fields, kvSReceivedSentence& out) {
    kvSSignalStatus& status = out.signalStatus;
    status.signalStrength = fields.Integer();
    status.signalToNoise = fields.Integer();
    status.frequency = fields.Real();
    status.mskRate = fields.Integer();
}

// $PCSI,ACK*6C
void DecodeAcknowledgement(kvCReplyFields&, kvSReceivedSentence&) {}

void ReadField(kvCReplyFields& fields, std::wstring& out) { out = fields.Text(); }
void ReadField(kvCReplyFields& fields, LONG& out) { out = fields.Integer(); }
void ReadField(kvCReplyFields& fields, double& out) { out = fields.Real(); }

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
void DecodeFullStatus(kvCReplyFields& fields, kvSReceivedSentence& out) {
    for (const kvTFullStatusField& field : kFullStatusLayout)
        std::visit([&](auto member) { ReadField(fields, out.fullStatus.*member); }, field);
}

const kvSReplyFormat kBeaconReplies[] = {
    {kvEReceivedKind::kAcknowledgement, kAcknowledgementName, 0, DecodeAcknowledgement},
    {kvEReceivedKind::kSignalStatus, kSignalStatusName, kSignalStatusFields, DecodeSignalStatus},
    {kvEReceivedKind::kFullStatus, kFullStatusName, kFullStatusFields, DecodeFullStatus},
};

const kvSReceiverProtocol kBeaconProtocol{
    kBeaconReplies,           kTuneAutomaticFormat,      kTuneManualFormat,
    kRequestFullStatusSentence, kCancelFullStatusSentence, kMaxStatusInterval,
};

bool EndsName(wchar_t c) { return c == L',' || c == L'*' || c == L'\0'; }

}  // namespace

const kvSReceiverProtocol& BeaconReceiverProtocol() { return kBeaconProtocol; }

const kvSReplyFormat* FindReplyFormat(const kvSReceiverProtocol& protocol, std::wstring_view body) {
    for (const kvSReplyFormat& format : protocol.replies) {
        std::wstring_view name = format.name;
        if (body.substr(0, name.size()) == name && (body.size() == name.size() || EndsName(body[name.size()])))
            return &format;
    }
    return nullptr;
}

const wchar_t* ReplyName(const kvSReceiverProtocol& protocol, kvEReceivedKind kind) {
    for (const kvSReplyFormat& format : protocol.replies)
        if (format.kind == kind) return format.name;
    return L"";
}
