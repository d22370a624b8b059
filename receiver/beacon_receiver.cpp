#include "receiver/beacon_receiver.h"

#include <iterator>
#include <new>
#include <type_traits>
#include <variant>

#include "platform/comm/serial_device.h"
#include "platform/kernel/text.h"
#include "receiver/receiver_port.h"
#include "receiver/receiver_sentences.h"

namespace {

// Room for the longest command (the manual tune with a large frequency).
constexpr std::size_t kCommandCapacity = 128;
// Field texts are popped through a buffer of this many characters.
constexpr unsigned kFieldTextCapacity = kReplyCapacity;
// "$CRMSS" carries four values; fewer fields is a failed read.
constexpr unsigned kSignalStatusFields = 4;

// Owns a field list for one read, so every return releases it.
class kvCFieldList {
public:
    kvCFieldList() = default;
    ~kvCFieldList() { kvCStringList::RemoveAll(&head); }
    kvCFieldList(const kvCFieldList&) = delete;
    kvCFieldList& operator=(const kvCFieldList&) = delete;

    kvCStringList* head = nullptr;
};

}  // namespace

kvCBeaconReceiver::kvCBeaconReceiver(const wchar_t* name, DWORD baudRate, DWORD parity, DWORD byteSize,
                                     DWORD stopBits) {
    auto* port =
        new (std::nothrow) kvCReceiverPort(name, baudRate, parity, byteSize, stopBits, GENERIC_READ | GENERIC_WRITE);
    outputPort = port;
    inputPort = port;
    separateOutput =
        new (std::nothrow) kvCReceiverPort(name, baudRate, parity, byteSize, stopBits, GENERIC_WRITE);
}

kvCBeaconReceiver::~kvCBeaconReceiver() {
    delete inputPort;
    delete separateOutput;
    inputPort = nullptr;
    outputPort = nullptr;
    separateOutput = nullptr;
}

void kvCBeaconReceiver::SetSamePort(BOOL same) {
    // Without the second port object there is only the one port.
    if (!same && !separateOutput) return;
    if (same && separateOutput && separateOutput->IsOpen()) separateOutput->Close();
    samePort = same ? TRUE : FALSE;
    outputPort = samePort ? inputPort : separateOutput;
}

BOOL kvCBeaconReceiver::SendCommand(const wchar_t* sentence) {
    if (!outputPort) return FALSE;
    return outputPort->WriteLine(sentence);
}

BOOL kvCBeaconReceiver::TuneAutomatic(DWORD statusInterval) {
    if (statusInterval > kMaxStatusInterval) return FALSE;
    wchar_t sentence[kCommandCapacity];
    if (FormatWide(sentence, std::size(sentence), kTuneAutomaticFormat, static_cast<int>(statusInterval)) < 0)
        return FALSE;
    return SendCommand(sentence);
}

BOOL kvCBeaconReceiver::TuneManual(double frequency, LONG bitRate, DWORD statusInterval) {
    if (statusInterval > kMaxStatusInterval) return FALSE;
    wchar_t sentence[kCommandCapacity];
    if (FormatWide(sentence, std::size(sentence), kTuneManualFormat, frequency, static_cast<int>(bitRate),
                   static_cast<int>(statusInterval)) < 0)
        return FALSE;
    return SendCommand(sentence);
}

BOOL kvCBeaconReceiver::RequestFullStatus() { return SendCommand(kRequestFullStatusSentence); }

BOOL kvCBeaconReceiver::CancelFullStatus() { return SendCommand(kCancelFullStatusSentence); }

BOOL kvCBeaconReceiver::AwaitReply(const wchar_t* pattern, wchar_t* reply, unsigned capacity) {
    if (replyWait) return replyWait(pattern, reply, capacity);
    return inputPort->WaitForReply(pattern, reply, capacity);
}

BOOL kvCBeaconReceiver::ReadReplyFields(const wchar_t* pattern, kvCStringList** list) {
    kvCStringList::RemoveAll(list);
    wchar_t reply[kReplyCapacity];
    if (!AwaitReply(pattern, reply, std::size(reply))) return FALSE;
    return SplitReplyFields(reply, pattern, list);
}

BOOL kvCBeaconReceiver::WaitForAck() {
    if (!inputPort) return FALSE;
    wchar_t reply[kReplyCapacity];
    return AwaitReply(kAcknowledgementName, reply, std::size(reply));
}

BOOL kvCBeaconReceiver::ReadSignalStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency,
                                         LONG* mskRate) {
    if (!inputPort || !inputPort->IsOpen()) return FALSE;
    return ReadSignalStatusReply(signalStrength, signalToNoise, frequency, mskRate);
}

// $CRMSS,27,18,313.0,100*4A : strength, SNR, kHz, bit rate; the checksum is a
// fifth field and is not read.
BOOL kvCBeaconReceiver::ReadSignalStatusReply(LONG* signalStrength, LONG* signalToNoise, double* frequency,
                                              LONG* mskRate) {
    if (!inputPort) return FALSE;
    kvCFieldList fields;
    ReadReplyFields(kSignalStatusName, &fields.head);
    bool complete = kvCStringList::GetCount(fields.head) >= kSignalStatusFields;
    // Missing fields read as zero, so a failed read clears all four.
    *signalStrength = kvCStringList::PopInteger(&fields.head);
    *signalToNoise = kvCStringList::PopInteger(&fields.head);
    *frequency = kvCStringList::PopReal(&fields.head);
    *mskRate = kvCStringList::PopInteger(&fields.head);
    return complete ? TRUE : FALSE;
}

// $PCSI,CS0 followed by 13 fields; field 3 is the frequency in kHz, 5 the MSK
// bit rate, 7 the signal strength, 8 the SNR and 11 the station identifier.
void kvCBeaconReceiver::ReadFullStatus(wchar_t** field1, LONG* field2, double* frequency, wchar_t** field4,
                                       LONG* mskRate, wchar_t** field6, LONG* signalStrength, LONG* signalToNoise,
                                       wchar_t** field9, LONG* field10, LONG* stationId, wchar_t** field12,
                                       LONG* field13) {
    if (!inputPort) return;
    using Field = std::variant<wchar_t**, LONG*, double*>;
    const Field layout[] = {field1,         field2,        frequency, field4,  mskRate,   field6, signalStrength,
                            signalToNoise,  field9,        field10,   stationId, field12, field13};
    kvCFieldList fields;
    ReadReplyFields(kFullStatusName, &fields.head);
    // Missing fields read as empty texts, 0 and 0.0.
    for (const Field& field : layout) {
        std::visit(
            [&fields](auto* out) {
                using Out = std::remove_pointer_t<decltype(out)>;
                if constexpr (std::is_same_v<Out, wchar_t*>) {
                    wchar_t buffer[kFieldTextCapacity];
                    AssignText(out, kvCStringList::PopText(&fields.head, buffer, std::size(buffer)));
                } else if constexpr (std::is_same_v<Out, LONG>) {
                    *out = kvCStringList::PopInteger(&fields.head);
                } else {
                    *out = kvCStringList::PopReal(&fields.head);
                }
            },
            field);
    }
}
