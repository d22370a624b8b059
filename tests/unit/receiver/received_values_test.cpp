// Received sentences whose numbers no receiver sends (digits past the
// field's type, a frequency that is not finite) are unusable, dropped and
// counted like a sentence with a wrong checksum; the old readings of odd but
// possible fields stay.
#include <gtest/gtest.h>

#include <string>

#include "receiver/reader_thread.h"
#include "receiver/received_sentence.h"
#include "serial/string_list.h"
#include "tests/support/nmea_checksum.h"
#include "tests/support/temp_prefix.h"

namespace {

TEST(ReceivedValues, NumbersNoTypeHoldsMakeTheSentenceUnusable) {
    struct Case {
        const char* legend;
        std::string body;  // between '$' and '*'
        // False expects two things of the parser, a FALSE return and badValue set.
        bool usable;
        // This and the frequency are compared for usable rows only; the zeros in the other rows
        // are not looked at.
        LONG strength;
        double frequency;
    } cases[] = {
        {"ordinary", "CRMSS,27,18,313.0,100", true, 27, 313.0},
        {"negative strength reads as it stands", "CRMSS,-5,18,313.0,100", true, -5, 313.0},
        {"text after the digits", "CRMSS,27dB,18,313.0kHz,100", true, 27, 313.0},
        {"strength past 32 bits", "CRMSS,99999999999999999999,18,313.0,100", false, 0, 0.0},
        {"bit rate past 32 bits", "CRMSS,27,18,313.0,4294967296", false, 0, 0.0},
        {"frequency nan", "CRMSS,27,18,nan,100", false, 0, 0.0},
        {"frequency -inf", "CRMSS,27,18,-inf,100", false, 0, 0.0},
        {"frequency past a double", "CRMSS,27,18,1e999,100", false, 0, 0.0},
        {"full status frequency inf", "PCSI,CS0,BCN,12,inf,M,100,LOCK,45,18,OK,1,491,V1.0,1", false, 0, 0.0},
        {"full status station past 32 bits", "PCSI,CS0,BCN,12,313.0,M,100,LOCK,45,18,OK,1,9999999999,V1.0,1", false,
         0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // Each body goes in bare and with a checksum, and both forms have to give the same result,
        // so the verdict rests on the number and not on whether a checksum is there.
        for (const std::string& text : {"$" + c.body, WithChecksum("$" + c.body)}) {
            const std::wstring wide(text.begin(), text.end());
            kvSReceivedSentence sentence;
            // Starts as the opposite of what is expected, so the parser has to write it on success
            // as well as on failure for the check below to hold.
            bool badValue = !c.usable;
            EXPECT_EQ(ParseReceivedSentence(wide.c_str(), &sentence, &badValue) != FALSE, c.usable) << text;
            EXPECT_EQ(badValue, !c.usable) << text;
            // The kind is checked first, because signalStatus is only meaningful for a signal
            // status sentence.
            if (c.usable && sentence.kind == kvEReceivedKind::kSignalStatus) {
                EXPECT_EQ(sentence.signalStatus.signalStrength, c.strength);
                EXPECT_DOUBLE_EQ(sentence.signalStatus.frequency, c.frequency);
            }
        }
    }
}

TEST(ReceivedValues, ReaderDropsAndCountsThemAsABadChecksumIs) {
    TempPrefix prefix;
    kvCBeaconReaderThread reader;
    // All three lines carry a matching checksum, so a drop can only come from the number: nan in
    // the first, too many digits in the second.
    const std::string lines = WithChecksum("$CRMSS,27,18,nan,100") + "\r\n" +
                              WithChecksum("$CRMSS,99999999999999999999,18,313.0,100") + "\r\n" +
                              WithChecksum("$CRMSS,27,18,313.0,100") + "\r\n";
    reader.ProcessReceivedBytes(reinterpret_cast<const BYTE*>(lines.data()), static_cast<DWORD>(lines.size()));
    EXPECT_EQ(reader.DroppedSentences(), 2u);
    const std::string log = prefix.DebugLog();
    // The count in the text is a running one, so "2 dropped" belongs to the second bad sentence.
    EXPECT_NE(log.find("dropped $CRMSS: a number out of range (2 dropped)"), std::string::npos) << log;
    // Held to the end of the test, because the count, the text and the removal all work on the
    // shared queue.
    kvCCriticalSectionLock lock(reader.queueLock);
    ASSERT_EQ(kvCStringList::GetCount(*reader.sentenceQueue), 1u) << "only the good sentence is queued";
    EXPECT_EQ(std::wstring((*reader.sentenceQueue)->text), WithChecksum(std::wstring(L"$CRMSS,27,18,313.0,100")));
    kvCStringList::RemoveAll(reader.sentenceQueue);
}

}  // namespace
