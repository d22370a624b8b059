// The receiver's protocol as a value: a second family's table and commands
// go through the same receiver, parser and writers; what the receiver class
// sends, the table reads back as the receiver's end (the simulator) does,
// and what the table writes, the program's parser reads.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "receiver/beacon_receiver.h"
#include "receiver/receiver_protocol.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_prefix.h"

namespace {

// A made-up second family: other names, two status fields, other commands.
void DecodeTwoFields(kvCReplyFields& fields, kvSReceivedSentence& out) {
    // The order of the two Integer calls is the order on the wire: "$XXSIG,31,12" gives strength
    // 31 and signal to noise 12. EncodeTwoFields has to keep the same order.
    out.signalStatus.signalStrength = fields.Integer();
    out.signalStatus.signalToNoise = fields.Integer();
}
// Writes only what DecodeTwoFields reads. Frequency and mskRate have no place in this family's
// status, so they do not survive a round trip.
void EncodeTwoFields(const kvSReceivedSentence& in, kvCSentenceWriter& out) {
    out.Integer(in.signalStatus.signalStrength);
    out.Integer(in.signalStatus.signalToNoise);
}
// An acknowledgement has no fields, so its table row gets a pair that does nothing.
void DecodeNothing(kvCReplyFields&, kvSReceivedSentence&) {}
void EncodeNothing(const kvSReceivedSentence&, kvCSentenceWriter&) {}
// $XXTUNE,AUTO,3
bool ReadAutomaticTune(const kvSReceiverProtocol&, std::span<const std::string_view> fields,
                       kvSReceiverCommand& command) {
    // The command's name is not among the fields: "$XXTUNE,AUTO,3" arrives as "AUTO" and "3". The
    // size checks come before the indexing and before front(), which need an element to be there.
    if (fields.size() != 2 || fields[0] != "AUTO" || fields[1].size() != 1) return false;
    // One character is enough because this family's longest interval is 9; '3' - '0' gives 3.
    command.statusInterval = fields[1].front() - '0';
    return true;
}

// The number in each row equals the count of fields its two functions handle, 0 and 2. There is no
// full status row, which the tests below use to check a reply the family lacks.
const kvSReplyFormat kOtherReplies[] = {
    {kvEReceivedKind::kAcknowledgement, L"$XXOK", 0, DecodeNothing, EncodeNothing},
    {kvEReceivedKind::kSignalStatus, L"$XXSIG", 2, DecodeTwoFields, EncodeTwoFields},
};
// Each command pairs the format for sending with the reader for parsing it back. Where the reader
// is nullptr the command can still be sent, but ParseReceiverCommand refuses it. The closing 9 is
// the longest status interval a tune accepts.
const kvSReceiverProtocol kOtherProtocol{kOtherReplies,
                                         {L"$XXTUNE,AUTO,%d", ReadAutomaticTune},
                                         {L"$XXTUNE,%.1lf,%d,%d", nullptr},
                                         {L"$XXFULL", nullptr},
                                         {L"$XXFULL,OFF", nullptr},
                                         9};

// What protocol writes for reply, framed as on the wire and parsed back.
bool WrittenAndRead(const kvSReceiverProtocol& protocol, const kvSReceivedSentence& reply, std::string& text,
                    kvSReceivedSentence& read) {
    // Empty when the protocol has no row for the reply's kind; text and read are then left as they
    // were.
    const std::optional<kvCSentenceWriter> writer = WriteReply(protocol, reply);
    if (!writer) return false;
    text = writer->Sentence();
    const std::string framed = FramedSentence(text);
    const std::wstring wide(framed.begin(), framed.end() - 2);  // the reader queues it without CR LF
    return ParseReceivedSentence(protocol, wide.c_str(), &read);
}

TEST(ReceiverProtocol, EachTableReadsOnlyItsOwnReplies) {
    kvSReceivedSentence reply;
    ASSERT_TRUE(ParseReceivedSentence(kOtherProtocol, L"$XXSIG,31,12", &reply));
    EXPECT_EQ(reply.kind, kvEReceivedKind::kSignalStatus);
    EXPECT_TRUE(reply.complete);
    EXPECT_EQ(reply.signalStatus.signalStrength, 31);
    EXPECT_EQ(reply.signalStatus.signalToNoise, 12);
    EXPECT_FALSE(ParseReceivedSentence(kOtherProtocol, L"$CRMSS,27,18,313.0,100", &reply));
    // The overload without a protocol uses the beacon table, so the other family's sentence is
    // refused there.
    EXPECT_FALSE(ParseReceivedSentence(L"$XXSIG,31,12", &reply)) << "the beacon table";
    EXPECT_STREQ(ReplyName(kOtherProtocol, kvEReceivedKind::kFullStatus), L"") << "a family without it";
}

TEST(ReceiverProtocol, WhatATableWritesItsParserReadsBack) {
    kvSReceivedSentence status;
    status.kind = kvEReceivedKind::kSignalStatus;
    status.signalStatus = {27, 18, 313.0, 100};
    kvSReceivedSentence full;
    full.kind = kvEReceivedKind::kFullStatus;
    // The thirteen values stand in the order they are sent. CS0 belongs to the sentence name and
    // is not one of them, so 491 is the eleventh field, V1.0 the twelfth and the last 1 the
    // thirteenth.
    full.fullStatus = {L"BCN", 12, 313.0, L"M", 100, L"LOCK", 45, 18, L"OK", 1, 491, L"V1.0", 1};
    // Left at its default kind, which is the acknowledgement, as the text "$PCSI,ACK" below shows.
    kvSReceivedSentence ack;
    std::string text;
    kvSReceivedSentence read;

    ASSERT_TRUE(WrittenAndRead(BeaconReceiverProtocol(), ack, text, read));
    EXPECT_EQ(text, "$PCSI,ACK");
    EXPECT_EQ(read.kind, kvEReceivedKind::kAcknowledgement);
    ASSERT_TRUE(WrittenAndRead(BeaconReceiverProtocol(), status, text, read));
    EXPECT_EQ(text, "$CRMSS,27,18,313.0,100");
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.signalStatus.signalStrength, 27);
    EXPECT_EQ(read.signalStatus.signalToNoise, 18);
    EXPECT_DOUBLE_EQ(read.signalStatus.frequency, 313.0);
    EXPECT_EQ(read.signalStatus.mskRate, 100);
    ASSERT_TRUE(WrittenAndRead(BeaconReceiverProtocol(), full, text, read));
    EXPECT_EQ(text, "$PCSI,CS0,BCN,12,313.0,M,100,LOCK,45,18,OK,1,491,V1.0,1");
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.fullStatus.stationId, 491);
    EXPECT_EQ(read.fullStatus.field12, L"V1.0");
    EXPECT_EQ(read.fullStatus.field13, 1);

    // Frequency and rate are zero because the other family's status does not carry them.
    status.signalStatus = {31, 12, 0.0, 0};
    ASSERT_TRUE(WrittenAndRead(kOtherProtocol, status, text, read));
    EXPECT_EQ(text, "$XXSIG,31,12") << "the second family's own writer";
    EXPECT_EQ(read.signalStatus.signalToNoise, 12);
    EXPECT_FALSE(WriteReply(kOtherProtocol, full)) << "a family without a full status";
}

// Each command the receiver class sends reads back, by the same table, as
// the command it meant; other families read only their own.
TEST(ReceiverProtocol, WhatTheReceiverSendsTheTableReadsAsTheReceiverWould) {
    // Declared first and so destroyed last, after the pseudo-terminal and the receiver.
    TempPrefix prefix;
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    ASSERT_TRUE(pty.LinkAsPort(4));
    kvCBeaconReceiver receiver(L"COM4:", 4800, 0, 8, 0);
    // In milliseconds: a read of n bytes may take n * 1 + 3000 in total and 1 between two bytes, a
    // write of n bytes n * 10 + 1000.
    COMMTIMEOUTS timeouts{1, 1, 3000, 10, 1000};
    ASSERT_TRUE(
        receiver.outputPort->OpenWithTimeouts(L"COM4:", 4800, 0, 8, 0, GENERIC_READ | GENERIC_WRITE, &timeouts));
    // Takes one command, up to its CR LF, from the far end of the line and parses it. It has to be
    // called once per command sent, or the next call reads the wrong one.
    const auto sent = [&] {
        kvSReceiverCommand command;
        // No valid interval is -1, so the later check for interval 0 passes only if the parser
        // wrote the field.
        command.statusInterval = -1;
        EXPECT_TRUE(ParseReceiverCommand(BeaconReceiverProtocol(), pty.ReadMasterUntil("\r\n"), command));
        // The same command object goes into this refused parse, so the checks on the returned
        // value also need a refusal to leave those fields alone.
        EXPECT_FALSE(ParseReceiverCommand(kOtherProtocol, "$GPMSK,,A,,A,1", command));
        return command;
    };
    ASSERT_TRUE(receiver.TuneAutomatic(7));
    kvSReceiverCommand command = sent();
    EXPECT_EQ(command.kind, kvECommandKind::kTune);
    EXPECT_FALSE(command.frequencyFixed || command.rateFixed);
    EXPECT_EQ(command.statusInterval, 7);
    ASSERT_TRUE(receiver.TuneManual(99.5, 200, 0));
    command = sent();
    EXPECT_TRUE(command.frequencyFixed && command.rateFixed);
    EXPECT_DOUBLE_EQ(command.frequencyKHz, 99.5);
    EXPECT_EQ(command.bitRate, 200);
    EXPECT_EQ(command.statusInterval, 0);
    ASSERT_TRUE(receiver.RequestFullStatus());
    EXPECT_EQ(sent().kind, kvECommandKind::kFullStatusOn);
    ASSERT_TRUE(receiver.CancelFullStatus());
    EXPECT_EQ(sent().kind, kvECommandKind::kFullStatusOff);
    receiver.outputPort->Close();

    ASSERT_TRUE(ParseReceiverCommand(kOtherProtocol, "$XXTUNE,AUTO,3", command));
    EXPECT_EQ(command.statusInterval, 3);
    EXPECT_FALSE(ParseReceiverCommand(kOtherProtocol, "$XXFULL", command)) << "a command it has no reader for";
}

TEST(ReceiverProtocol, AReceiverSendsItsProtocolsCommandsAndRefusesItsLongIntervals) {
    TempPrefix prefix;
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    ASSERT_TRUE(pty.LinkAsPort(4));
    kvCBeaconReceiver receiver(L"COM4:", 4800, 0, 8, 0, kOtherProtocol);
    COMMTIMEOUTS timeouts{1, 1, 3000, 10, 1000};
    ASSERT_TRUE(
        receiver.outputPort->OpenWithTimeouts(L"COM4:", 4800, 0, 8, 0, GENERIC_READ | GENERIC_WRITE, &timeouts));
    EXPECT_TRUE(receiver.TuneAutomatic(1));
    EXPECT_EQ(pty.ReadMasterUntil("\r\n"), "$XXTUNE,AUTO,1\r\n");
    EXPECT_TRUE(receiver.TuneManual(313.0, 100, 2));
    // The "%.1lf" in the tune format keeps one decimal, so 313.0 goes out as "313.0" and not as
    // "313".
    EXPECT_EQ(pty.ReadMasterUntil("\r\n"), "$XXTUNE,313.0,100,2\r\n");
    EXPECT_TRUE(receiver.RequestFullStatus());
    EXPECT_EQ(pty.ReadMasterUntil("\r\n"), "$XXFULL\r\n");
    // 10 is one above the 9 in kOtherProtocol.
    EXPECT_FALSE(receiver.TuneAutomatic(10)) << "above this family's longest interval";
    EXPECT_TRUE(receiver.CancelFullStatus());
    // Bytes arrive in the order they were sent, so a refused tune that had gone out would stand in
    // front of this command and break the comparison.
    EXPECT_EQ(pty.ReadMasterUntil("\r\n"), "$XXFULL,OFF\r\n") << "nothing went out for the refused tune";
    receiver.outputPort->Close();
}

}  // namespace
