// kvCNmeaPort: lines from a real pseudo-terminal and from a sentence queue,
// waiting for replies, and splitting them into fields.
#include "serial/nmea_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/support/pty_pair.h"
#include "tests/support/temp_prefix.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Texts = std::vector<std::wstring>;

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

// The cast cuts off fractions of a millisecond, so 1999.9 ms counts as 1999 and a lower bound
// cannot be met by rounding up.
std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Walks the list without popping, so a test can look at what is left between two reads. A null
// head gives an empty vector.
Texts TextsOf(const kvCStringList* head) {
    Texts texts;
    for (; head; head = head->next) texts.emplace_back(head->text);
    return texts;
}

// Holds the lists that the tests hand to the port and frees them in the destructor body, before
// the members go. RemoveAll leaves a null head, so a port that still has the address of queue
// finds an empty list there.
class NmeaPort : public ::testing::Test {
protected:
    ~NmeaPort() override {
        kvCStringList::RemoveAll(&queue);
        kvCStringList::RemoveAll(&fields);
    }
    // Appends to whatever queue already holds, so a test that reuses it must empty it first. The
    // port gets the address of the head pointer, which is why its pops show in queue, and an empty
    // lines argument still gives it a queue, one without entries.
    void UseQueue(const Texts& lines) {
        for (const auto& line : lines) kvCStringList::Append(&queue, line.c_str());
        port.SetSentenceQueue(&queue);
        port.SetReadFromQueue(TRUE);
    }
    void OpenOnPty(COMMTIMEOUTS timeouts = {1, 1, 3000, 10, 1000}) {
        ASSERT_TRUE(pty.Valid());
        ASSERT_TRUE(pty.LinkAsPort(1));
        ASSERT_TRUE(port.OpenWithTimeouts(L"COM1:", 4800, 0, 8, 0, kReadWrite, &timeouts));
    }
    // Waits until the bytes have reached the slave side. Without that, a read could start on half
    // a line and the SlavePending checks would depend on timing.
    void Send(const std::string& bytes) {
        ASSERT_TRUE(pty.WriteMaster(bytes));
        ASSERT_TRUE(WaitUntil([&] { return pty.SlavePending() >= bytes.size(); }));
    }

    TempPrefix prefix;
    PtyPair pty;
    // Constructing the port does not open it. Declared after pty and prefix, it is destroyed
    // before them.
    kvCNmeaPort port{L"COM1:", 4800, 0, 8, 0, kReadWrite};
    kvCStringList* queue = nullptr;
    kvCStringList* fields = nullptr;
};

TEST_F(NmeaPort, DeviceLinesEndAtCrOrLfAndKeepOnlyPrintableBytes) {
    OpenOnPty();
    // Some literals are split because A and C are hex digits and would otherwise become part of
    // the escape before them.
    struct Case {
        const char* legend;
        std::string bytes;
        // Counts the terminator: with 4, "ABCDEFG\n" comes out as ABC, DEF and then G, which the
        // LF ends.
        unsigned capacity;
        Texts lines;
    } cases[] = {
        {"a CR LF line, then the empty line of the LF", "$CRMSS,27,18\r\n", 512, {L"$CRMSS,27,18", L""}},
        {"bytes outside space to DEL vanish", "$PC\x01SI\x80,\xff" "A\x7f" "CK\r", 512,
         {L"$PCSI,A\x7f" L"CK"}},
        {"a line longer than the buffer goes on in the next", "ABCDEFG\n", 4, {L"ABC", L"DEF", L"G"}},
        {"a bare LF is an empty line", "\n", 512, {L""}},
    };
    for (const auto& c : cases) {
        Send(c.bytes);
        for (const auto& expected : c.lines) {
            wchar_t line[512];
            EXPECT_EQ(port.ReadLine(line, c.capacity), line) << c.legend;
            EXPECT_EQ(std::wstring(line), expected) << c.legend;
        }
        // Nothing may be left over, so the listed lines account for all the input, including the
        // LF that follows a CR.
        EXPECT_EQ(pty.SlavePending(), 0u) << c.legend;
    }
}

TEST_F(NmeaPort, ADeviceLineEndsWhenTheLineFallsSilent) {
    // A total of 300 ms replaces the usual 3 s, since this line has no terminator and its end is
    // found by waiting.
    OpenOnPty({20, 0, 300, 10, 1000});
    Send("$GPMSK");
    wchar_t line[512];
    EXPECT_STREQ(port.ReadLine(line, std::size(line)), L"$GPMSK");
    port.Close();
    EXPECT_STREQ(port.ReadLine(line, std::size(line)), L"") << "a closed port gives an empty line";
}

TEST_F(NmeaPort, QueueLinesArePoppedWithoutTheDevice) {
    wchar_t line[8];
    // A visible character in front shows that the empty result was really written to the buffer.
    line[0] = L'?';
    port.SetReadFromQueue(TRUE);
    EXPECT_STREQ(port.ReadLine(line, std::size(line)), L"") << "no queue at all";
    UseQueue({});
    EXPECT_STREQ(port.ReadLine(line, std::size(line)), L"") << "an empty queue";
    UseQueue({L"$CRMSS,27,18,313.0", L"$PCSI,ACK"});
    EXPECT_STREQ(port.ReadLine(line, std::size(line)), L"$CRMSS,") << "cut to capacity - 1";
    // Unlike a device line, the part that did not fit is not kept for the next read.
    EXPECT_EQ(TextsOf(queue), Texts{L"$PCSI,ACK"}) << "the cut line is gone all the same";
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(NmeaPort, WaitForReplyReturnsTheTextFromThePatternOnAndDropsOtherLines) {
    // The first line does not match and is dropped, the second matches at offset 2 and loses its
    // "xx", and the third stays queued because the wait ends at the match.
    UseQueue({L"$GPGGA,1", L"xx$PCSI,ACK*5C", L"$CRMSS,1"});
    wchar_t reply[512];
    ASSERT_TRUE(port.WaitForReply(L"$PCSI,ACK", reply, std::size(reply)));
    EXPECT_STREQ(reply, L"$PCSI,ACK*5C");
    EXPECT_EQ(TextsOf(queue), Texts{L"$CRMSS,1"});
    EXPECT_TRUE(port.WaitForReply(L"$CRMSS"));
    EXPECT_EQ(queue, nullptr);
}

TEST_F(NmeaPort, WaitForReplyGivesUpAfterTenEmptyPasses) {
    UseQueue({L"$GPGGA,1"});
    wchar_t reply[512] = L"stale";
    auto start = Clock::now();
    EXPECT_FALSE(port.WaitForReply(L"$PCSI,ACK", reply, std::size(reply)));
    // Ten passes of 200 ms make 2 s, the least time a wait without a match may take.
    EXPECT_GE(Since(start), 10 * 200ms);
    EXPECT_STREQ(reply, L"");
    EXPECT_EQ(queue, nullptr);

    // Filled again so that the clearing of the buffer is also checked on the path without a
    // pattern.
    wcscpy(reply, L"stale");
    start = Clock::now();
    EXPECT_FALSE(port.WaitForReply(nullptr, reply, std::size(reply)));
    EXPECT_LT(Since(start), 1000ms) << "no pattern: nothing to wait for";
    EXPECT_STREQ(reply, L"");
}

TEST_F(NmeaPort, WaitForReplyReadsTheDevice) {
    OpenOnPty();
    // The LF after the first CR reads as an empty line, so the wait has to get past "$GPGGA,x" and
    // then "" before the match.
    Send("$GPGGA,x\r\n$CRMSS,27,18,313.0,100*4A\r\n");
    wchar_t reply[512];
    ASSERT_TRUE(port.WaitForReply(L"$CRMSS", reply, std::size(reply)));
    EXPECT_STREQ(reply, L"$CRMSS,27,18,313.0,100*4A");
}

// Both ',' and '*' separate. In "$CRMSS,1,*" the separator after the name is skipped, "1" and the
// empty piece before '*' become fields, and the nothing after '*' does not.
TEST_F(NmeaPort, ReadFieldsSplitsTheReplyAfterTheSentenceName) {
    struct Case {
        const char* legend;
        const wchar_t* line;
        const wchar_t* pattern;
        bool split;
        Texts fields;
    } cases[] = {
        {"the checksum is an ordinary last field", L"$CRMSS,27,18,313.0,100*4A", L"$CRMSS", true,
         {L"27", L"18", L"313.0", L"100", L"4A"}},
        {"empty pieces between separators are fields", L"$CRMSS,,,5", L"$CRMSS", true, {L"", L"", L"5"}},
        {"a reply that is only the pattern", L"$PCSI,ACK", L"$PCSI,ACK", false, {}},
        {"the pattern and its separator alone", L"$CRMSS,", L"$CRMSS", false, {}},
        {"a separator at the very end adds no field", L"$CRMSS,1,", L"$CRMSS", true, {L"1"}},
        {"an empty piece before a final '*' is a field", L"$CRMSS,1,*", L"$CRMSS", true, {L"1", L""}},
        {"the pattern in the middle of a line", L"junk$CRMSS,7", L"$CRMSS", true, {L"7"}},
    };
    for (const auto& c : cases) {
        // An old entry in front, besides the fields of the case before, shows that the list is
        // emptied before it is filled, also when the result is FALSE.
        kvCStringList::Append(&fields, L"stale");
        UseQueue({c.line});
        EXPECT_EQ(port.ReadFields(c.pattern, &fields), c.split ? TRUE : FALSE) << c.legend;
        EXPECT_EQ(TextsOf(fields), c.fields) << c.legend;
        // UseQueue appends, so a line left here would be read by the next case.
        kvCStringList::RemoveAll(&queue);
    }
}

TEST_F(NmeaPort, ReadFieldsWithoutAReplyLeavesTheListEmpty) {
    kvCStringList::Append(&fields, L"stale");
    UseQueue({});
    EXPECT_FALSE(port.ReadFields(L"$CRMSS", &fields));
    EXPECT_EQ(fields, nullptr);
}

TEST(ReplyFields, SplittingIsPureOnTheText) {
    kvCStringList* list = nullptr;
    EXPECT_TRUE(SplitReplyFields(L"$CRMSS,27,18,313.0,100*4A", L"$CRMSS", &list));
    EXPECT_EQ(kvCStringList::GetCount(list), 5u);
    EXPECT_EQ(kvCStringList::PopInteger(&list), 27);
    EXPECT_EQ(kvCStringList::PopInteger(&list), 18);
    EXPECT_DOUBLE_EQ(kvCStringList::PopReal(&list), 313.0);
    // Three of the five fields were popped, so "100" and "4A" are still to be freed.
    kvCStringList::RemoveAll(&list);
    // The three calls pass null for the text, the pattern and the list in turn.
    EXPECT_FALSE(SplitReplyFields(nullptr, L"$CRMSS", &list));
    EXPECT_FALSE(SplitReplyFields(L"$CRMSS,1", nullptr, &list));
    EXPECT_FALSE(SplitReplyFields(L"$CRMSS,1", L"$CRMSS", nullptr));
}

}  // namespace
