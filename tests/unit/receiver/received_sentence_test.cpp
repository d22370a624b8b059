// Received sentences checked and parsed once, and the reply waits' take from
// the queue: tables of texts, each with its legend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receiver/received_sentence.h"
#include "receiver/sentence_queue.h"

namespace {

struct ChecksumCase {
    const char* legend;
    const wchar_t* text;
    kvEChecksum expected;
};

// The sum covers what lies between '$' and '*', neither included: for "PCSI,ACK" the characters
// 50, 43, 53, 49, 2C, 41, 43 and 4B (hex) give 6C. A sentence without a star has no checksum,
// which is not the same as a bad one, while a star must be followed by exactly two hex digits.
// Text that does not begin with '$' counts as having none, even with a star in it.
const ChecksumCase kChecksums[] = {
    {"right, upper case", L"$CRMSS,27,18,313.0,100*4E", kvEChecksum::kGood},
    {"right, lower case", L"$PCSI,ACK*6c", kvEChecksum::kGood},
    {"wrong", L"$CRMSS,27,18,313.0,100*4A", kvEChecksum::kBad},
    {"zero is no exception", L"$CRMSS,27,18,313.0,100*00", kvEChecksum::kBad},
    {"one digit", L"$PCSI,ACK*6", kvEChecksum::kBad},
    {"three digits", L"$PCSI,ACK*6C0", kvEChecksum::kBad},
    {"not hex", L"$PCSI,ACK*G1", kvEChecksum::kBad},
    {"star alone", L"$PCSI,ACK*", kvEChecksum::kBad},
    {"none", L"$CRMSS,27,18,313.0,100", kvEChecksum::kNone},
    {"not a sentence", L"xy*00", kvEChecksum::kNone},
    {"empty", L"", kvEChecksum::kNone},
};

TEST(ReceivedSentence, ChecksumIsTheXorBetweenDollarAndStar) {
    for (const ChecksumCase& item : kChecksums) {
        SCOPED_TRACE(item.legend);
        EXPECT_EQ(CheckSentenceChecksum(item.text), item.expected);
    }
    // The two outputs may be left out, as in the loop above. When given, they tell what the
    // sentence claimed and what was worked out, here 4A against 4E.
    unsigned carried = 0, computed = 0;
    EXPECT_EQ(CheckSentenceChecksum(L"$CRMSS,27,18,313.0,100*4A", &carried, &computed), kvEChecksum::kBad);
    EXPECT_EQ(carried, 0x4Au);
    EXPECT_EQ(computed, 0x4Eu);
}

// The last three columns are compared only for rows that parse; in the refused rows they have no
// effect.
struct ParseCase {
    const char* legend;
    const wchar_t* text;
    BOOL parsed;
    kvEReceivedKind kind;
    unsigned fields;
    bool complete;
};

// Parsing and being complete are separate answers: a signal status with 2 or 3 fields is still
// recognised, but only 4 make it complete. The checksum is cut off before counting, so "313.0*53"
// is the third field and nothing more. An acknowledgement needs no fields at all, and the full
// status here has 13.
const ParseCase kParses[] = {
    {"signal status", L"$CRMSS,27,18,313.0,100*4E", TRUE, kvEReceivedKind::kSignalStatus, 4, true},
    {"signal status without checksum", L"$CRMSS,27,18,313.0,100", TRUE, kvEReceivedKind::kSignalStatus, 4, true},
    {"short signal status", L"$CRMSS,27,18", TRUE, kvEReceivedKind::kSignalStatus, 2, false},
    {"three fields and a checksum are three fields", L"$CRMSS,27,18,313.0*53", TRUE,
     kvEReceivedKind::kSignalStatus, 3, false},
    {"acknowledgement", L"$PCSI,ACK*6C", TRUE, kvEReceivedKind::kAcknowledgement, 0, true},
    {"acknowledgement with a field", L"$PCSI,ACK,5", TRUE, kvEReceivedKind::kAcknowledgement, 1, true},
    {"full status", L"$PCSI,CS0,BCN,12,313.0,M,100,LOCK,45,18,OK,1,491,V1.0,1*74", TRUE,
     kvEReceivedKind::kFullStatus, 13, true},
    {"wrong checksum", L"$CRMSS,27,18,313.0,100*4A", FALSE, kvEReceivedKind::kAcknowledgement, 0, false},
    {"a name inside a line is not the sentence", L"xy$CRMSS,27,18,313.0,100", FALSE,
     kvEReceivedKind::kAcknowledgement, 0, false},
    {"a longer name is another sentence", L"$CRMSSX,27,18,313.0,100", FALSE, kvEReceivedKind::kAcknowledgement, 0,
     false},
    {"another sentence", L"$GPTXT,01,01,02,LINE FILL*6C", FALSE, kvEReceivedKind::kAcknowledgement, 0, false},
    {"empty", L"", FALSE, kvEReceivedKind::kAcknowledgement, 0, false},
};

TEST(ReceivedSentence, ParsedOnceByTheNameItBeginsWith) {
    for (const ParseCase& item : kParses) {
        SCOPED_TRACE(item.legend);
        kvSReceivedSentence sentence;
        // Fatal, because the checks below read a sentence that is filled only if the parse went as
        // expected.
        ASSERT_EQ(ParseReceivedSentence(item.text, &sentence), item.parsed);
        if (!item.parsed) continue;
        EXPECT_EQ(sentence.kind, item.kind);
        EXPECT_EQ(sentence.fieldCount, item.fields);
        EXPECT_EQ(sentence.complete, item.complete);
    }
}

TEST(ReceivedSentence, DecodersFillTheirFields) {
    kvSReceivedSentence status;
    ASSERT_TRUE(ParseReceivedSentence(L"$CRMSS,27,18,313.0,100*4E", &status));
    EXPECT_EQ(status.signalStatus.signalStrength, 27);
    EXPECT_EQ(status.signalStatus.signalToNoise, 18);
    EXPECT_DOUBLE_EQ(status.signalStatus.frequency, 313.0);
    EXPECT_EQ(status.signalStatus.mskRate, 100);

    kvSReceivedSentence full;
    // Fields are counted from the one after CS0: BCN is the first, 45 the seventh, 491 the
    // eleventh, V1.0 the twelfth and the 1 before the star the thirteenth.
    ASSERT_TRUE(ParseReceivedSentence(L"$PCSI,CS0,BCN,12,313.0,M,100,LOCK,45,18,OK,1,491,V1.0,1*74", &full));
    EXPECT_EQ(full.fullStatus.field1, L"BCN");
    EXPECT_EQ(full.fullStatus.stationId, 491);
    EXPECT_EQ(full.fullStatus.signalStrength, 45);
    EXPECT_EQ(full.fullStatus.field12, L"V1.0");
    EXPECT_EQ(full.fullStatus.field13, 1) << "the checksum is not read as a field";
    // The name is what stands before the first comma, and it is returned without checking the sum:
    // this text would need 50, not 00. Text that does not begin with '$' has no name.
    EXPECT_EQ(SentenceName(L"$CRMSS,27,18*00"), L"$CRMSS");
    EXPECT_EQ(SentenceName(L"noise"), L"");
}

using Texts = std::vector<std::wstring>;

// The strength is compared only where a signal status is wanted and found. The sentences left are
// compared in order as well as by content.
struct TakeCase {
    const char* legend;
    Texts queued;
    kvEReceivedKind wanted;
    BOOL found;
    LONG strength;  // of a signal status found
    Texts left;
};

// A signal-status take goes for the newest one, while an acknowledgement take stops at the first.
// In the second row strength 2 is returned and the older signal status dropped, but the
// acknowledgement before it and the full status after it stay for their own waits. Without a match
// nothing is removed, not even noise. The short full status with two fields still counts as a
// reply.
const TakeCase kTakes[] = {
    {"the newest signal status, older ones dropped",
     {L"$CRMSS,1,18,313.0,100", L"$CRMSS,2,18,313.0,100", L"$CRMSS,3,18,313.0,100"},
     kvEReceivedKind::kSignalStatus, TRUE, 3, {}},
    {"a signal-status read leaves the acknowledgement and what follows its reply",
     {L"$CRMSS,1,18,313.0,100", L"$PCSI,ACK*6C", L"$CRMSS,2,18,313.0,100", L"$PCSI,CS0,BCN,1"},
     kvEReceivedKind::kSignalStatus, TRUE, 2, {L"$PCSI,ACK*6C", L"$PCSI,CS0,BCN,1"}},
    {"noise and other sentences before the reply go",
     {L"noise", L"$GPTXT,01", L"$CRMSS,5,18,313.0,100"}, kvEReceivedKind::kSignalStatus, TRUE, 5, {}},
    {"nothing taken when the reply is not there",
     {L"$PCSI,CS0,BCN,1", L"noise"}, kvEReceivedKind::kSignalStatus, FALSE, 0, {L"$PCSI,CS0,BCN,1", L"noise"}},
    {"an acknowledgement wait takes up to the first acknowledgement",
     {L"$CRMSS,1,18,313.0,100", L"$PCSI,ACK*6C", L"$PCSI,ACK,2"}, kvEReceivedKind::kAcknowledgement, TRUE, 0,
     {L"$PCSI,ACK,2"}},
    {"a full-status wait leaves the acknowledgement",
     {L"$PCSI,ACK*6C", L"$CRMSS,1,18,313.0,100", L"$PCSI,CS0,BCN,1", L"$CRMSS,2,18,313.0,100"},
     kvEReceivedKind::kFullStatus, TRUE, 0, {L"$PCSI,ACK*6C", L"$CRMSS,2,18,313.0,100"}},
};

TEST(SentenceQueue, ReplyWaitsTakeWhatTheyNeed) {
    for (const TakeCase& item : kTakes) {
        SCOPED_TRACE(item.legend);
        // An empty queue is a null head, so both Append and TakeQueuedReply get the address of the
        // head and can change it when the first node comes or goes.
        kvCStringList* queue = nullptr;
        for (const std::wstring& text : item.queued) kvCStringList::Append(&queue, text.c_str());
        kvSReceivedSentence reply;
        EXPECT_EQ(TakeQueuedReply(&queue, item.wanted, &reply), item.found);
        if (item.found) {
            EXPECT_EQ(reply.kind, item.wanted);
        }
        if (item.found && item.wanted == kvEReceivedKind::kSignalStatus) {
            EXPECT_EQ(reply.signalStatus.signalStrength, item.strength);
        }
        Texts left;
        // The texts are copied out before the nodes are freed below. If nothing is left the head
        // is null, the loop does not run, and the result equals the empty list in the table.
        for (const kvCStringList* node = queue; node; node = node->next) left.emplace_back(node->text);
        EXPECT_EQ(left, item.left);
        // The test owns the nodes still queued and has to free them before the next row starts a
        // new list.
        kvCStringList::RemoveAll(&queue);
    }
}

}  // namespace
