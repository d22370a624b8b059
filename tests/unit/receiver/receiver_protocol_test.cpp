// The receiver's protocol as a value: a second family's table and commands
// go through the same receiver and parser, and the beacon table's names are
// what the simulator writes.
#include <gtest/gtest.h>

#include <string>

#include "receiver/beacon_receiver.h"
#include "receiver/receiver_protocol.h"
#include "sim/protocol_names.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_prefix.h"

namespace {

// A made-up second family: other names, two status fields, other commands.
void DecodeTwoFields(kvCReplyFields& fields, kvSReceivedSentence& out) {
    out.signalStatus.signalStrength = fields.Integer();
    out.signalStatus.signalToNoise = fields.Integer();
}
void DecodeNothing(kvCReplyFields&, kvSReceivedSentence&) {}

const kvSReplyFormat kOtherReplies[] = {
    {kvEReceivedKind::kAcknowledgement, L"$XXOK", 0, DecodeNothing},
    {kvEReceivedKind::kSignalStatus, L"$XXSIG", 2, DecodeTwoFields},
};
const kvSReceiverProtocol kOtherProtocol{kOtherReplies, L"$XXTUNE,AUTO,%d", L"$XXTUNE,%.1lf,%d,%d",
                                         L"$XXFULL",    L"$XXFULL,OFF",     9};

TEST(ReceiverProtocol, EachTableReadsOnlyItsOwnReplies) {
    kvSReceivedSentence reply;
    ASSERT_TRUE(ParseReceivedSentence(kOtherProtocol, L"$XXSIG,31,12", &reply));
    EXPECT_EQ(reply.kind, kvEReceivedKind::kSignalStatus);
    EXPECT_TRUE(reply.complete);
    EXPECT_EQ(reply.signalStatus.signalStrength, 31);
    EXPECT_EQ(reply.signalStatus.signalToNoise, 12);
    EXPECT_FALSE(ParseReceivedSentence(kOtherProtocol, L"$CRMSS,27,18,313.0,100", &reply));
    EXPECT_FALSE(ParseReceivedSentence(L"$XXSIG,31,12", &reply)) << "the beacon table";
    EXPECT_STREQ(ReplyName(kOtherProtocol, kvEReceivedKind::kFullStatus), L"") << "a family without it";
}

TEST(ReceiverProtocol, TheSimulatorSpeaksTheBeaconProtocolsNames) {
    EXPECT_EQ(sim::ReplyNameOf(kvEReceivedKind::kAcknowledgement), "$PCSI,ACK");
    EXPECT_EQ(sim::ReplyNameOf(kvEReceivedKind::kSignalStatus), "$CRMSS");
    EXPECT_EQ(sim::ReplyNameOf(kvEReceivedKind::kFullStatus), "$PCSI,CS0");
    EXPECT_EQ(sim::TuneCommandName(), "GPMSK");
    EXPECT_EQ(sim::FullStatusCommandName(), "PCSI");
    EXPECT_EQ(sim::CommandNameOf(L"$XXTUNE,AUTO,%d"), "XXTUNE");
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
    EXPECT_EQ(pty.ReadMasterUntil("\r\n"), "$XXTUNE,313.0,100,2\r\n");
    EXPECT_TRUE(receiver.RequestFullStatus());
    EXPECT_EQ(pty.ReadMasterUntil("\r\n"), "$XXFULL\r\n");
    EXPECT_FALSE(receiver.TuneAutomatic(10)) << "above this family's longest interval";
    EXPECT_TRUE(receiver.CancelFullStatus());
    EXPECT_EQ(pty.ReadMasterUntil("\r\n"), "$XXFULL,OFF\r\n") << "nothing went out for the refused tune";
    receiver.outputPort->Close();
}

}  // namespace
