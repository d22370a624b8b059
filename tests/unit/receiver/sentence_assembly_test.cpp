// Sentence assembly through the reader thread's ProcessReceivedBytes: chunks
// as a serial read returns them, the sentence queue as waits read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receiver/reader_thread.h"
#include "receiver/sentence_queue.h"
#include "tests/support/temp_prefix.h"

namespace {

using Chunks = std::vector<std::string>;
using Texts = std::vector<std::wstring>;

// No reader thread is started in these tests: the bytes are processed on the calling thread, so
// what they complete is in the queue on return. The size is passed along, so a NUL byte inside a
// chunk counts like any other.
void Feed(kvCBeaconReaderThread& reader, const Chunks& chunks) {
    for (const std::string& chunk : chunks)
        reader.ProcessReceivedBytes(reinterpret_cast<const BYTE*>(chunk.data()), static_cast<DWORD>(chunk.size()));
}

Texts DrainQueue(kvCBeaconReaderThread& reader) {
    kvCCriticalSectionLock lock(reader.queueLock);
    Texts texts;
    // The texts are copied before RemoveAll takes the nodes away. As the queue is emptied, a
    // second call returns only what came in since.
    for (const kvCStringList* node = *reader.sentenceQueue; node; node = node->next) texts.emplace_back(node->text);
    kvCStringList::RemoveAll(reader.sentenceQueue);
    return texts;
}

// Splits bytes into chunks of the given size, as a read of that size would.
Chunks InChunksOf(const std::string& bytes, std::size_t size) {
    Chunks chunks;
    // substr cuts the last chunk to what is left: 3000 bytes in chunks of 16 give 187 full ones
    // and one of 8.
    for (std::size_t at = 0; at < bytes.size(); at += size) chunks.push_back(bytes.substr(at, size));
    return chunks;
}

struct AssemblyCase {
    const char* legend;
    Chunks chunks;
    // Oldest first, as the queue holds them.
    Texts queued;
    // What the assembly still holds after the last chunk, a line not yet ended; empty when nothing
    // is left over.
    std::wstring pending;
};

// Long enough to fill the buffer twice at 1023 characters each, leaving 3000 - 2046 = 954. It has
// to stand above kCases, which uses it while being initialised.
const std::string kEndless(3000, 'x');

// A checksum is the XOR of the characters between '$' and '*', in hex: "PCSI,ACK" gives 6C. A
// sentence without '*' is queued unchecked. The row with control bytes gives its string lengths
// explicitly, 7 and 3, because the plain constructor would stop at the NUL.
const AssemblyCase kCases[] = {
    {"sentence over several chunks, queued once without CR LF",
     {"$CRMSS,27,18,31", "3.0,100*4E\r", "\n"},
     {L"$CRMSS,27,18,313.0,100*4E"},
     L""},
    {"two sentences in one chunk, in order", {"$A,1\r\n$B,2\r\n"}, {L"$A,1", L"$B,2"}, L""},
    {"a sentence one byte per chunk", InChunksOf("$PCSI,ACK*6C\r\n", 1), {L"$PCSI,ACK*6C"}, L""},
    {"a blank line queues an empty entry", {"$A\r\n", "\r\n"}, {L"$A", L""}, L""},
    {"text before a '$' inside its chunk is dropped",
     {"$A,1\r\nxy$B,2\r\n"},
     {L"$A,1", L"$B,2"},
     L""},
    {"text before a '$' that starts its chunk is dropped, not put in front of the sentence",
     {"$A,1\r\nxy", "$B,2\r\n"},
     {L"$A,1", L"$B,2"},
     L""},
    {"a '$' after fifteen characters inside the chunk drops the text before it",
     {"abcdefghijklmno$", "B\r\n"},
     {L"$B"},
     L""},
    {"a sentence cut short by the next '$' lends it no fields",
     {"$CRMSS,27,1", "$CRMSS,30,20,313.0,100*43\r\n"},
     {L"$CRMSS,30,20,313.0,100*43"},
     L""},
    {"a sentence cut short inside a chunk is dropped too",
     {"$CRMSS,27,1$CRMSS,30,20,313.0,100*43\r\n"},
     {L"$CRMSS,30,20,313.0,100*43"},
     L""},
    {"a wrong checksum drops the sentence", {"$CRMSS,27,18,313.0,100*4A\r\n$A\r\n"}, {L"$A"}, L""},
    {"\"*00\" is a checksum like any other", {"$CRMSS,27,18,313.0,100*00\r\n"}, {}, L""},
    {"a checksum in lower-case hex is used",
     {"$CRMSS,27.4,18.6,313.0,100,1*51\r\n$PCSI,ACK*6c\r\n"},
     {L"$CRMSS,27.4,18.6,313.0,100,1*51", L"$PCSI,ACK*6c"},
     L""},
    {"a checksum that is not two hex digits drops the sentence",
     {"$PCSI,ACK*6\r\n$PCSI,ACK*6CX\r\n$PCSI,ACK*\r\n$PCSI,ACK*G1\r\n"},
     {},
     L""},
    {"a blank inside a sentence keeps what follows it", {"$PCSI,ACK OK\r\n"}, {L"$PCSI,ACK OK"}, L""},
    {"a blank at a chunk edge keeps what follows it", {"$PCSI,ACK ", "OK\r\n"}, {L"$PCSI,ACK OK"}, L""},
    {"control and high bytes are dropped, what follows them is kept",
     {std::string("$A\x01,1\x80\xff", 7), std::string("\t2\0", 3), "3\x7f\r\n"},
     {L"$A,123"},
     L""},
    {"CR alone does not end a sentence", {"$A\rB\n"}, {L"$AB"}, L""},
    {"an unfinished sentence waits for the next chunk", {"$CRMSS,27,1"}, {}, L"$CRMSS,27,1"},
    {"an endless line is queued whenever the buffer is full",
     InChunksOf(kEndless, 16),
     {std::wstring(1023, L'x'), std::wstring(1023, L'x')},
     std::wstring(3000 - 2 * 1023, L'x')},
};

TEST(SentenceAssembly, ChunksBecomeQueuedSentences) {
    TempPrefix prefix;
    for (const AssemblyCase& item : kCases) {
        SCOPED_TRACE(item.legend);
        // A new reader for each case, so text left pending by one does not run into the next.
        kvCBeaconReaderThread reader;
        Feed(reader, item.chunks);
        EXPECT_EQ(DrainQueue(reader), item.queued);
        EXPECT_EQ(std::wstring(reader.assembly.Pending()), item.pending);
    }
}

TEST(SentenceAssembly, EndlessLineThenSentenceEndIsQueuedWhole) {
    TempPrefix prefix;
    kvCBeaconReaderThread reader;
    // The line end comes after the buffer has been emptied twice, so it closes the last 954
    // characters as an entry of their own, and "$A" starts afresh.
    Feed(reader, InChunksOf(kEndless + "\r\n$A\r\n", 16));
    EXPECT_EQ(DrainQueue(reader), (Texts{std::wstring(1023, L'x'), std::wstring(1023, L'x'),
                                         std::wstring(3000 - 2 * 1023, L'x'), L"$A"}));
}

TEST(SentenceAssembly, QueueKeepsNewestSentencesAndEveryAcknowledgement) {
    TempPrefix prefix;
    kvCBeaconReaderThread reader;
    // The oldest entry of all, and so the first to go if age alone decided; it has to outlast the
    // hundred status sentences.
    Feed(reader, {"$PCSI,ACK*6C\r\n"});
    const int sent = 100;
    for (int index = 0; index < sent; ++index) Feed(reader, {"$CRMSS," + std::to_string(index) + "\r\n"});
    Feed(reader, {"$PCSI,ACK*6C\r\n"});

    Texts queued = DrainQueue(reader);
    ASSERT_EQ(queued.size(), kSentenceQueueLimit);
    EXPECT_EQ(queued.front(), L"$PCSI,ACK*6C");
    EXPECT_EQ(queued.back(), L"$PCSI,ACK*6C");
    // Between the two acknowledgements: the newest status sentences, in order.
    const int kept = static_cast<int>(queued.size()) - 2;
    // The last one kept is number sent - 1 = 99, at position kept; the first, at position 1, is
    // number 100 - kept.
    for (int at = 1; at <= kept; ++at) EXPECT_EQ(queued[at], L"$CRMSS," + std::to_wstring(sent - kept + at - 1));
}

TEST(SentenceAssembly, QueueOfAcknowledgementsOnlyKeepsTheNewest) {
    TempPrefix prefix;
    kvCBeaconReaderThread reader;
    // Five more than fit, numbered from 0. With nothing but acknowledgements to remove, the five
    // oldest, 0 to 4, go, and number 5 comes to the front.
    for (unsigned index = 0; index < kSentenceQueueLimit + 5; ++index)
        Feed(reader, {"$PCSI,ACK," + std::to_string(index) + "\r\n"});
    Texts queued = DrainQueue(reader);
    ASSERT_EQ(queued.size(), kSentenceQueueLimit);
    EXPECT_EQ(queued.front(), L"$PCSI,ACK,5");
    EXPECT_EQ(queued.back(), L"$PCSI,ACK," + std::to_wstring(kSentenceQueueLimit + 4));
}

TEST(SentenceAssembly, DroppedSentencesAreCountedAndNamed) {
    TempPrefix prefix;
    kvCBeaconReaderThread reader;
    // The first has a wrong checksum, the second is cut off by the '$' that opens the third chunk,
    // and the third is good. The "noise" goes without being counted, which leaves two.
    Feed(reader, {"$CRMSS,27,18,313.0,100*4A\r\n", "$PCSI,CS0,BCN", "$PCSI,ACK*6C\r\n", "noise$A\r\n"});
    EXPECT_EQ(DrainQueue(reader), (Texts{L"$PCSI,ACK*6C", L"$A"}));
    EXPECT_EQ(reader.DroppedSentences(), 2u) << "noise before a '$' is not a sentence";
    const std::string log = prefix.DebugLog();
    // The message gives both the checksum received, 4A, and the one worked out from the text, 4E.
    EXPECT_NE(log.find("dropped $CRMSS: checksum *4A, the sentence's is 4E (1 dropped)"), std::string::npos) << log;
    // Only the name up to the first comma is logged, so the unfinished "$PCSI,CS0,BCN" appears as
    // "$PCSI".
    EXPECT_NE(log.find("dropped $PCSI: cut short by the next '$' (2 dropped)"), std::string::npos) << log;
}

TEST(SentenceAssembly, EachReaderAssemblesOnItsOwn) {
    TempPrefix prefix;
    kvCBeaconReaderThread first;
    kvCBeaconReaderThread second;
    Feed(first, {"$A,1"});
    Feed(second, {"$B,2"});
    // Comes after the second reader's chunk on purpose: with a shared buffer the ",x" would be
    // added to "$B,2".
    Feed(first, {",x\r\n"});
    EXPECT_EQ(DrainQueue(first), Texts{L"$A,1,x"});
    EXPECT_EQ(DrainQueue(second), Texts{});
    EXPECT_EQ(std::wstring(second.assembly.Pending()), L"$B,2");
}

}  // namespace
