// The receiver's command set over a real pseudo-terminal: the exact bytes of
// every command, and the status replies read back from a sentence queue.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "receiver/beacon_receiver.h"
#include "serial/string_list.h"
#include "tests/support/decimal_comma_locale.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_prefix.h"

namespace {

using Clock = std::chrono::steady_clock;

// The Configure page's port time-outs.
COMMTIMEOUTS PortTimeouts() { return COMMTIMEOUTS{1, 1, 3000, 10, 1000}; }

// Separates the two directions: commands go out through a real pseudo-terminal and are read at its
// master end, while replies are taken from a queue that the test fills. Reply tests therefore need
// no timing on the wire.
class BeaconReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Valid());
        // The link has to exist before the open below, and its number 4 must match the COM4 in the
        // device name.
        ASSERT_TRUE(pty.LinkAsPort(4));
        COMMTIMEOUTS timeouts = PortTimeouts();
        ASSERT_TRUE(receiver.outputPort->OpenWithTimeouts(L"COM4:", 4800, 0, 8, 0, GENERIC_READ | GENERIC_WRITE,
                                                          &timeouts));
        // The port gets the address of the list head, so sentences it consumes disappear from the
        // test's own `queue`, which the tests check afterwards.
        receiver.inputPort->SetSentenceQueue(&queue);
        receiver.inputPort->SetReadFromQueue(TRUE);
    }
    void TearDown() override {
        // Some tests have already closed the port, so the result is not checked. Closing comes
        // before the queue is emptied because the port still holds the queue's address.
        receiver.outputPort->Close();
        kvCStringList::RemoveAll(&queue);
    }

    void Queue(const std::vector<std::wstring>& lines) {
        for (const std::wstring& line : lines) kvCStringList::Append(&queue, line.c_str());
    }

    // The declaration order matters: members are destroyed in reverse, so the receiver goes before
    // the pseudo-terminal it is connected to, and the prefix goes last.
    TempPrefix prefix;
    PtyPair pty;
    kvCBeaconReceiver receiver{L"COM4:", 4800, 0, 8, 0};
    // A null head is an empty list. Append starts from it, and consuming the last sentence returns
    // to it.
    kvCStringList* queue = nullptr;
};

struct CommandCase {
    const char* legend;
    std::function<BOOL(kvCBeaconReceiver&)> send;
    const char* wire;  // null: refused, nothing written
};

// The interval may run from 0 to 100, and both tunes refuse 101. Because it is unsigned, -1
// becomes 4294967295 and fails the same upper limit.
const CommandCase kCommands[] = {
    {"automatic tune, interval 1", [](kvCBeaconReceiver& r) { return r.TuneAutomatic(1); }, "$GPMSK,,A,,A,1\r\n"},
    {"automatic tune, interval 100 is still sent", [](kvCBeaconReceiver& r) { return r.TuneAutomatic(100); },
     "$GPMSK,,A,,A,100\r\n"},
    {"automatic tune, interval 0 (release)", [](kvCBeaconReceiver& r) { return r.TuneAutomatic(0); },
     "$GPMSK,,A,,A,0\r\n"},
    {"automatic tune, interval 101 refused", [](kvCBeaconReceiver& r) { return r.TuneAutomatic(101); }, nullptr},
    {"automatic tune, interval -1 refused as unsigned",
     [](kvCBeaconReceiver& r) { return r.TuneAutomatic(static_cast<DWORD>(-1)); }, nullptr},
    {"manual tune 313.0 kHz, 100 bps", [](kvCBeaconReceiver& r) { return r.TuneManual(313.0, 100, 1); },
     "$GPMSK,313.0,M,100,M,1\r\n"},
    {"manual tune below 100 kHz pads the frequency to five places",
     [](kvCBeaconReceiver& r) { return r.TuneManual(99.5, 50, 0); }, "$GPMSK, 99.5,M,50,M,0\r\n"},
    {"manual tune rounds to one decimal", [](kvCBeaconReceiver& r) { return r.TuneManual(298.46, 200, 1); },
     "$GPMSK,298.5,M,200,M,1\r\n"},
    {"manual tune, interval 101 refused", [](kvCBeaconReceiver& r) { return r.TuneManual(313.0, 100, 101); },
     nullptr},
    {"full status request", [](kvCBeaconReceiver& r) { return r.RequestFullStatus(); }, "$PCSI,1\r\n"},
    {"full status cancel", [](kvCBeaconReceiver& r) { return r.CancelFullStatus(); }, "$PCSI,1,0\r\n"},
};

TEST_F(BeaconReceiverTest, CommandsGoOnTheWireByteForByte) {
    for (const CommandCase& command : kCommands) {
        SCOPED_TRACE(command.legend);
        // One column gives both expectations: a case with wire text must return TRUE, a null one
        // FALSE.
        EXPECT_EQ(command.send(receiver), command.wire ? TRUE : FALSE);
        // A marker after each command shows that a refused one wrote nothing.
        ASSERT_TRUE(receiver.TuneAutomatic(42));
        const std::string marker = "$GPMSK,,A,,A,42\r\n";
        // For a refused command the expected text is the marker alone. No case uses interval 42,
        // so the read cannot stop early at a command's own line, and it leaves nothing over for
        // the next case.
        std::string expected = std::string(command.wire ? command.wire : "") + marker;
        std::string wire = pty.ReadMasterUntil(marker);
        EXPECT_EQ(wire, expected);
    }
}

// The comma separates the fields of a sentence, so a locale that printed 312,5 would split the
// frequency in two and shift the fields after it.
TEST_F(BeaconReceiverTest, ManualTuneKeepsTheDecimalPointUnderADecimalCommaLocale) {
    DecimalCommaLocale locale;
    // The locale may not be installed on the machine, in which case the test is skipped and not
    // failed.
    if (!locale.Reason().empty()) GTEST_SKIP() << locale.Reason();
    ASSERT_TRUE(receiver.TuneManual(312.5, 200, 1));
    EXPECT_EQ(pty.ReadMasterUntil("\r\n"), "$GPMSK,312.5,M,200,M,1\r\n");
}

TEST_F(BeaconReceiverTest, CommandsOnClosedPortFailWithoutWriting) {
    ASSERT_TRUE(receiver.outputPort->Close());
    EXPECT_FALSE(receiver.TuneAutomatic(1));
    EXPECT_FALSE(receiver.TuneManual(313.0, 100, 1));
    EXPECT_FALSE(receiver.RequestFullStatus());
    EXPECT_FALSE(receiver.CancelFullStatus());
    // Nothing may arrive within 200 ms. The marker used above is no help here, as it could not be
    // sent through a closed port either.
    EXPECT_EQ(pty.ReadMaster(1, std::chrono::milliseconds(200)), "");
}

TEST_F(BeaconReceiverTest, BothReferencesAreOnePort) {
    EXPECT_EQ(receiver.outputPort, receiver.inputPort);
    receiver.outputPort->SetDeviceName(L"COM7:");
    // A name set through one pointer is read through the other, and the port stays open under its
    // new name. Closing it through one is likewise seen through the other.
    EXPECT_STREQ(receiver.inputPort->GetDeviceName(), L"COM7:");
    ASSERT_TRUE(receiver.inputPort->IsOpen());
    receiver.outputPort->Close();
    EXPECT_FALSE(receiver.inputPort->IsOpen());
}

// The four values are checked even when `result` is FALSE, because a short reply still delivers
// the fields it has.
struct SignalStatusCase {
    const char* legend;
    std::vector<std::wstring> queued;
    BOOL result;
    LONG strength, signalToNoise;
    double frequency;
    LONG mskRate;
};

// Fractions are cut off, not rounded: 18.6 gives 18. A fifth field and a missing checksum are both
// accepted, and the sentence is recognised even behind stray characters such as "xy".
const SignalStatusCase kSignalStatus[] = {
    {"full reply", {L"$CRMSS,27,18,313.0,100*4E"}, TRUE, 27, 18, 313.0, 100},
    {"without checksum still four fields", {L"$CRMSS,27,18,313.0,100"}, TRUE, 27, 18, 313.0, 100},
    {"with decimals and a channel field", {L"$CRMSS,27.4,18.6,313.0,100,1*51"}, TRUE, 27, 18, 313.0, 100},
    {"short reply fails, missing values zero", {L"$CRMSS,27,18"}, FALSE, 27, 18, 0.0, 0},
    {"other sentences before it are passed over",
     {L"$PCSI,ACK*6C", L"$PCSI,CS0,BCN,1", L"xy$CRMSS,30,9,298.5,200*7C"},
     TRUE,
     30,
     9,
     298.5,
     200},
};

TEST_F(BeaconReceiverTest, ReadSignalStatusFromReplies) {
    for (const SignalStatusCase& item : kSignalStatus) {
        SCOPED_TRACE(item.legend);
        Queue(item.queued);
        // Starting from -1 shows that the zeros expected for a short reply were really written.
        LONG strength = -1, signalToNoise = -1, mskRate = -1;
        double frequency = -1.0;
        EXPECT_EQ(receiver.ReadSignalStatus(&strength, &signalToNoise, &frequency, &mskRate), item.result);
        EXPECT_EQ(strength, item.strength);
        EXPECT_EQ(signalToNoise, item.signalToNoise);
        EXPECT_DOUBLE_EQ(frequency, item.frequency);
        EXPECT_EQ(mskRate, item.mskRate);
        // Removes whatever a case left unread, so that the next one cannot be answered by an old
        // sentence.
        kvCStringList::RemoveAll(&queue);
    }
}

TEST_F(BeaconReceiverTest, ReadSignalStatusWithoutReplyGivesUpAfterTwoSecondsWithZeros) {
    // An acknowledgement is not a signal status, so the read passes over it and goes on waiting
    // until its time is up.
    Queue({L"$PCSI,ACK*6C"});
    LONG strength = 5, signalToNoise = 5, mskRate = 5;
    double frequency = 5.0;
    auto start = Clock::now();
    EXPECT_FALSE(receiver.ReadSignalStatus(&strength, &signalToNoise, &frequency, &mskRate));
    // The limit is set 100 ms under the two seconds to allow for small differences in timing.
    // There is no upper limit, so a slow machine does not fail the test.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_EQ(strength, 0);
    EXPECT_EQ(signalToNoise, 0);
    EXPECT_EQ(frequency, 0.0);
    EXPECT_EQ(mskRate, 0);
    EXPECT_EQ(queue, nullptr) << "the sentence passed over is consumed";
}

// In contrast to the time-out, which zeroes the outputs, a closed port is noticed before anything
// is touched: the four values stay, and so does the matching reply in the queue.
TEST_F(BeaconReceiverTest, ReadSignalStatusOnClosedInputChangesNothing) {
    Queue({L"$CRMSS,27,18,313.0,100*4E"});
    receiver.inputPort->Close();
    LONG strength = 5, signalToNoise = 6, mskRate = 7;
    double frequency = 8.0;
    EXPECT_FALSE(receiver.ReadSignalStatus(&strength, &signalToNoise, &frequency, &mskRate));
    EXPECT_EQ(strength, 5);
    EXPECT_EQ(signalToNoise, 6);
    EXPECT_EQ(frequency, 8.0);
    EXPECT_EQ(mskRate, 7);
    EXPECT_EQ(kvCStringList::GetCount(queue), 1u);
}

// The outputs of ReadFullStatus, with their texts released at the end.
struct FullStatus {
    // ReadFullStatus hands over its five texts as arrays that the caller must release. Deleting a
    // pointer that is still null does nothing, so an object never read into is fine too.
    ~FullStatus() {
        for (wchar_t* text : {field1, field4, field6, field9, field12}) delete[] text;
    }
    void Read(kvCBeaconReceiver& receiver) {
        receiver.ReadFullStatus(&field1, &field2, &frequency, &field4, &mskRate, &field6, &signalStrength,
                                &signalToNoise, &field9, &field10, &stationId, &field12, &field13);
    }
    wchar_t *field1 = nullptr, *field4 = nullptr, *field6 = nullptr, *field9 = nullptr, *field12 = nullptr;
    // The numbers start at -1, a value no test expects, so a 0 found later was written by the
    // read.
    LONG field2 = -1, mskRate = -1, signalStrength = -1, signalToNoise = -1, field10 = -1, stationId = -1,
         field13 = -1;
    double frequency = -1.0;
};

// The signal status in front is passed over. Counting starts after "CS0", so BCN is field 1 and
// 1001 is field 11, the station identifier. The last field ends at the asterisk, giving 1 and not
// the checksum.
TEST_F(BeaconReceiverTest, ReadFullStatusReadsAllThirteenFields) {
    Queue({L"$CRMSS,27,18,313.0,100*4E", L"$PCSI,CS0,BCN,12,313.0,M,100,LOCK,45,18,OK,1,1001,V1.0,1*48"});
    FullStatus status;
    status.Read(receiver);
    EXPECT_STREQ(status.field1, L"BCN");
    EXPECT_EQ(status.field2, 12);
    EXPECT_DOUBLE_EQ(status.frequency, 313.0);
    EXPECT_STREQ(status.field4, L"M");
    EXPECT_EQ(status.mskRate, 100);
    EXPECT_STREQ(status.field6, L"LOCK");
    EXPECT_EQ(status.signalStrength, 45);
    EXPECT_EQ(status.signalToNoise, 18);
    EXPECT_STREQ(status.field9, L"OK");
    EXPECT_EQ(status.field10, 1);
    EXPECT_EQ(status.stationId, 1001);
    EXPECT_STREQ(status.field12, L"V1.0");
    EXPECT_EQ(status.field13, 1);
}

TEST_F(BeaconReceiverTest, ReadFullStatusWithoutReplyClearsEveryOutput) {
    // Works from the queue alone: the port need not be open.
    receiver.inputPort->Close();
    FullStatus status;
    status.Read(receiver);
    EXPECT_EQ(status.stationId, 0);
    EXPECT_EQ(status.frequency, 0.0);
    EXPECT_EQ(status.mskRate, 0);
    // The texts come back as empty strings, not null: EXPECT_STREQ treats a null pointer and "" as
    // different.
    EXPECT_STREQ(status.field1, L"");
    EXPECT_STREQ(status.field12, L"");
}

TEST_F(BeaconReceiverTest, WaitForAckFindsAcknowledgementInQueue) {
    // The first sentence is passed over and the second matches. The third must remain, which
    // leaves a count of 1 for a later read.
    Queue({L"$CRMSS,27,18,313.0,100*4E", L"$PCSI,ACK*6C", L"$CRMSS,28,18,313.0,100*4A"});
    EXPECT_TRUE(receiver.WaitForAck());
    EXPECT_EQ(kvCStringList::GetCount(queue), 1u) << "the wait stops at the acknowledgement";
}

}  // namespace
