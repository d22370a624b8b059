// The reader thread running for real on a pseudo-terminal: sentences queued
// from the line, locked operations and their guards, stopping, and the port
// closed and opened again under the reader's feet.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "platform/comm/serial_device.h"
#include "platform/kernel/events.h"
#include "platform/kernel/handle_table.h"
#include "receiver/reader_thread.h"
#include "receiver/receiver_port.h"
#include "tests/support/nmea_checksum.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_prefix.h"

namespace {

using Clock = std::chrono::steady_clock;

// The third value, the constant part of the read time-out, is 3000 ms. ReaderHasTakenDevice
// compares against it, so it must stay above the bound that the reader sets for itself.
COMMTIMEOUTS PortTimeouts() { return COMMTIMEOUTS{1, 1, 3000, 10, 1000}; }

// Looks for the text anywhere in a queued sentence and takes nothing out. The queue lock is held
// for the whole walk because the reader thread may append meanwhile, and it is released between
// calls, so that a polling WaitUntil does not keep the reader out.
bool QueueHolds(kvCBeaconReaderThread& reader, const wchar_t* text) {
    kvCCriticalSectionLock lock(reader.queueLock);
    for (const kvCStringList* node = *reader.sentenceQueue; node; node = node->next)
        if (std::wcsstr(node->text, text)) return true;
    return false;
}

unsigned QueueCount(kvCBeaconReaderThread& reader) {
    kvCCriticalSectionLock lock(reader.queueLock);
    return kvCStringList::GetCount(*reader.sentenceQueue);
}

class ReaderThreadTest : public ::testing::Test {
protected:
    // The pseudo-terminal is linked as port 4 so that opening "COM4:" reaches it. The event resets
    // itself and starts unset: one successful wait uses up the signal, which is how the stop test
    // can tell that it was set once.
    void SetUp() override {
        ASSERT_TRUE(pty.Valid());
        ASSERT_TRUE(pty.LinkAsPort(4));
        done = CreateEventW(nullptr, FALSE, FALSE, L"Beacon_Reader_Thread_Done");
    }
    void TearDown() override {
        // The reader goes first, while the receiver it was attached to is still whole. The port is
        // then closed directly, since ClosePort needs the command lock of a reader that no longer
        // exists.
        reader.reset();
        receiver.outputPort->Close();
        CloseHandle(done);
    }

    // The port is opened under the reader's command lock, as it is closed in ClosePort, so the
    // device does not change in the middle of another locked operation. The time-outs are set
    // afresh at every open, so a reopened port starts with the 3000 ms read constant again.
    BOOL OpenPort() {
        return reader->WithCommandLock([this] {
            COMMTIMEOUTS timeouts = PortTimeouts();
            return receiver.outputPort->OpenWithTimeouts(L"COM4:", 4800, 0, 8, 0, GENERIC_READ | GENERIC_WRITE,
                                                         &timeouts);
        });
    }
    BOOL ClosePort() {
        return reader->WithCommandLock([this] { return receiver.outputPort->Close(); });
    }
    // The receiver is attached before the thread starts, so the thread finds it on its first look.
    // A failed assertion here leaves only this helper; the calling test goes on.
    void AttachAndStart() {
        reader->AttachReceiver(&receiver);
        ASSERT_TRUE(reader->StartThread());
    }
    // The thread has taken the open device for reading once it bounded its
    // read time-out.
    bool ReaderHasTakenDevice() {
        // The lock keeps the handle from being closed between fetching it and asking for its
        // time-outs. Right after OpenPort the constant is 3000, which is not below 3000, so the
        // answer is false until the reader has put in a smaller value.
        return reader->WithCommandLock([this] {
            auto* port = dynamic_cast<kvCReceiverPort*>(receiver.inputPort);
            COMMTIMEOUTS timeouts{};
            return port && port->DeviceHandle() && GetCommTimeouts(port->DeviceHandle(), &timeouts) &&
                   timeouts.ReadTotalTimeoutConstant < PortTimeouts().ReadTotalTimeoutConstant;
        });
    }

    // Members are destroyed in reverse order, so the order here matters: the reader goes before
    // the receiver it points to, and the receiver before the pseudo-terminal that its port is
    // opened on.
    TempPrefix prefix;
    PtyPair pty;
    kvCBeaconReceiver receiver{L"COM4:", 4800, 0, 8, 0};
    std::unique_ptr<kvCBeaconReaderThread> reader = std::make_unique<kvCBeaconReaderThread>();
    HANDLE done = nullptr;
};

TEST_F(ReaderThreadTest, QueuesSentencesAsTheyArriveInPieces) {
    ASSERT_TRUE(OpenPort());
    AttachAndStart();
    // The cut falls inside the frequency, so the reader has to keep the unfinished line from one
    // read to the next: "3" and then "13.0" must become 313.0.
    ASSERT_TRUE(pty.WriteMaster("$CRMSS,27,18,3"));
    ASSERT_TRUE(WaitUntil([&] { return pty.SlavePending() == 0; }));  // read: the rest comes in a later read
    ASSERT_TRUE(pty.WriteMaster("13.0,100*4E\r\n$PCSI,ACK*6C\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return QueueCount(*reader) == 2; }));

    wchar_t line[512];
    // The input port's ReadLine is served from the queue, hence the queue lock. Sentences come out
    // oldest first and without their line ends.
    kvCCriticalSectionLock lock(reader->queueLock);
    EXPECT_STREQ(receiver.inputPort->ReadLine(line, 512), L"$CRMSS,27,18,313.0,100*4E");
    EXPECT_STREQ(receiver.inputPort->ReadLine(line, 512), L"$PCSI,ACK*6C");
}

TEST_F(ReaderThreadTest, LockedOperationsSendAndReadThroughTheReceiver) {
    ASSERT_TRUE(OpenPort());
    AttachAndStart();
    EXPECT_TRUE(reader->IsInputOpen());
    EXPECT_TRUE(reader->TuneManual(313.0, 100, 1));
    EXPECT_EQ(pty.ReadMasterUntil("\r\n"), "$GPMSK,313.0,M,100,M,1\r\n");
    EXPECT_TRUE(reader->RequestFullStatus());
    EXPECT_EQ(pty.ReadMasterUntil("\r\n"), "$PCSI,1\r\n");

    ASSERT_TRUE(pty.WriteMaster("$PCSI,ACK*6C\r\n$CRMSS,27,18,313.0,100*4E\r\n"
                                "$PCSI,CS0,BCN,12,313.0,M,100,LOCK,45,18,OK,1,491,V1.0,1*74\r\n"));
    // The full status is sent last, so once it is queued the two sentences before it are queued as
    // well and none of the reads below depends on timing.
    ASSERT_TRUE(WaitUntil([&] { return QueueHolds(*reader, L"$PCSI,CS0"); }));
    // The order of the three reads matters. The acknowledgement wait takes only the first
    // sentence, and the signal status is read before the full status because a full-status read
    // drops the signal statuses queued ahead of its reply.
    EXPECT_TRUE(reader->WaitForAck());
    LONG strength = 0, signalToNoise = 0, mskRate = 0, stationId = 0;
    double frequency = 0.0;
    EXPECT_TRUE(reader->ReadSignalStatus(&strength, &signalToNoise, &frequency, &mskRate));
    EXPECT_EQ(strength, 27);
    EXPECT_EQ(signalToNoise, 18);
    // The same variables are used again on purpose: strength has to change from 27 to 45, which
    // shows that it was filled from this sentence and not left over from the one before.
    reader->ReadFullStatus(&strength, &signalToNoise, &frequency, &mskRate, &stationId);
    EXPECT_EQ(stationId, 491);
    EXPECT_EQ(strength, 45);
    EXPECT_DOUBLE_EQ(frequency, 313.0);
    EXPECT_EQ(mskRate, 100);
}

// Tries the mutex and gives it back at once if it was free. The answer holds only for that
// instant, so it suits polling for a lock that another thread keeps for a while.
bool IsHeld(CRITICAL_SECTION& section) {
    if (!section.mutex.try_lock()) return true;
    section.mutex.unlock();
    return false;
}

TEST_F(ReaderThreadTest, WaitFindsReplyThatArrivesWhileItWaits) {
    ASSERT_TRUE(OpenPort());
    AttachAndStart();
    // The queue is given a sentence of another kind first, so the wait starts with something to
    // look at that is not its reply.
    ASSERT_TRUE(pty.WriteMaster("$CRMSS,27,18,313.0,100*4E\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return QueueHolds(*reader, L"$CRMSS"); }));

    BOOL acknowledged = FALSE;
    std::thread tune([&] { acknowledged = reader->WaitForAck(); });
    // A held reply lock is the sign that the wait has begun. Without this step the acknowledgement
    // could be queued before WaitForAck looks, and the test would only show that a reply already
    // there is found.
    ASSERT_TRUE(WaitUntil([&] { return IsHeld(reader->replyLock); }));
    ASSERT_TRUE(pty.WriteMaster("$PCSI,ACK*6C\r\n"));
    // The result is read only after the join, so the plain BOOL is not shared between running
    // threads.
    tune.join();
    EXPECT_TRUE(acknowledged);
}

TEST_F(ReaderThreadTest, PrepareReceiverDiscardsPendingInputThenCancelsFullStatus) {
    ASSERT_TRUE(OpenPort());
    reader->AttachReceiver(&receiver);  // no thread: the pending bytes stay on the line
    ASSERT_TRUE(pty.WriteMaster("$CRMSS,27,18,313.0,100*4E\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return pty.SlavePending() > 0; }));
    EXPECT_TRUE(reader->PrepareReceiver());
    // No reader thread is running, so only PrepareReceiver can have emptied the line.
    EXPECT_EQ(pty.SlavePending(), 0u);
    EXPECT_EQ(pty.ReadMasterUntil("\r\n"), "$PCSI,1,0\r\n");
}

TEST_F(ReaderThreadTest, WithoutReceiverEveryOperationFailsAndThreadOnlyPauses) {
    ASSERT_TRUE(reader->StartThread());
    // Each output starts at 3 so that a write to any of them shows. The four LONGs still add up to
    // 12 after both reads, and the frequency is compared by itself.
    LONG strength = 3, signalToNoise = 3, mskRate = 3, stationId = 3;
    double frequency = 3.0;
    EXPECT_FALSE(reader->IsInputOpen());
    EXPECT_FALSE(reader->TuneAutomatic(1));
    EXPECT_FALSE(reader->TuneManual(313.0, 100, 1));
    EXPECT_FALSE(reader->RequestFullStatus());
    EXPECT_FALSE(reader->PrepareReceiver());
    reader->DiscardInput();
    EXPECT_FALSE(reader->WaitForAck());
    EXPECT_FALSE(reader->ReadSignalStatus(&strength, &signalToNoise, &frequency, &mskRate));
    reader->ReadFullStatus(&strength, &signalToNoise, &frequency, &mskRate, &stationId);
    EXPECT_EQ(strength + signalToNoise + mskRate + stationId, 12);
    EXPECT_EQ(frequency, 3.0);
    // None of the refused commands may have put a byte on the line; 200 ms is allowed for one to
    // turn up.
    EXPECT_EQ(pty.ReadMaster(1, std::chrono::milliseconds(200)), "");
}

TEST_F(ReaderThreadTest, ClosedInputStillServesQueuedSentences) {
    AttachAndStart();
    const std::string sentences = "$CRMSS,27,18,313.0,100*4E\r\n$PCSI,ACK*6C\r\n";
    // The bytes are handed straight to the reader's parsing step, which fills the queue although
    // no port was ever opened in this test.
    reader->ProcessReceivedBytes(reinterpret_cast<const BYTE*>(sentences.data()),
                                 static_cast<DWORD>(sentences.size()));
    EXPECT_FALSE(reader->IsInputOpen());
    EXPECT_FALSE(reader->TuneAutomatic(1));
    LONG strength = 3, signalToNoise = 3, mskRate = 3;
    double frequency = 3.0;
    auto start = Clock::now();
    // A signal status is queued, yet with the port closed this read fails at once and leaves its
    // outputs at 3. WaitForAck below differs: it still takes the queued acknowledgement.
    EXPECT_FALSE(reader->ReadSignalStatus(&strength, &signalToNoise, &frequency, &mskRate));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000)) << "no wait on a closed port";
    EXPECT_EQ(strength, 3);
    EXPECT_TRUE(reader->WaitForAck());
}

TEST_F(ReaderThreadTest, AttachedInputPortNeverReadsTheDevice) {
    ASSERT_TRUE(OpenPort());
    reader->AttachReceiver(&receiver);
    ASSERT_TRUE(pty.WriteMaster("$CRMSS,27,18,313.0,100*4E\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return pty.SlavePending() > 0; }));
    // No thread runs here, so the count can only fall if ReadLine itself reads the device. The
    // queue is empty, and the answer must be an empty line with the bytes left where they are.
    std::size_t pending = pty.SlavePending();
    wchar_t line[512];
    kvCCriticalSectionLock lock(reader->queueLock);
    EXPECT_STREQ(receiver.inputPort->ReadLine(line, 512), L"");
    EXPECT_EQ(pty.SlavePending(), pending);
}

TEST_F(ReaderThreadTest, StopDuringPendingReadEndsPromptlyAndSignalsDoneOnce) {
    // A silent line: the port's own time-out would hold a read for 3 s.
    ASSERT_TRUE(OpenPort());
    AttachAndStart();
    // The stop has to meet a read in progress. Before the reader has taken the device it might not
    // be reading yet, and a quick end would prove little.
    ASSERT_TRUE(WaitUntil([&] { return ReaderHasTakenDevice(); }));

    auto start = Clock::now();
    reader->RequestStop();
    ASSERT_EQ(WaitForSingleObject(done, 2000), WAIT_OBJECT_0) << "within the time the controller waits";
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
    // The wait above used up the signal, so a second look with no time allowed finds the event
    // unset unless it was set twice.
    EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_TIMEOUT) << "set once";
    // The log is read only after the thread has ended, so that its closing message has been
    // written by then.
    EXPECT_TRUE(WaitForThreadEnd(reader->threadHandle, 2000));
    EXPECT_NE(prefix.DebugLog().find("[DGPS] kvCBeaconReaderThread::Execute ending\n"), std::string::npos);
    EXPECT_TRUE(receiver.inputPort->IsOpen()) << "stopping leaves the port to its owner";
}

TEST_F(ReaderThreadTest, PortClosedAndReopenedWhileReadingKeepsQueueAndResumes) {
    ASSERT_TRUE(OpenPort());
    AttachAndStart();
    // Both sentences of this test carry checksum 42 because the two equal digits cancel in the
    // XOR, whether they are 1 and 1 or 2 and 2. The comma after the digit in the searched text
    // keeps the two sentences apart.
    ASSERT_TRUE(pty.WriteMaster("$CRMSS,1,1,313.0,100*42\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return QueueHolds(*reader, L"$CRMSS,1,"); }));
    ASSERT_TRUE(WaitUntil([&] { return ReaderHasTakenDevice(); }));

    ASSERT_TRUE(ClosePort());
    EXPECT_FALSE(reader->IsInputOpen());
    ASSERT_TRUE(OpenPort());
    ASSERT_TRUE(pty.WriteMaster("$CRMSS,2,2,313.0,100*42\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return QueueHolds(*reader, L"$CRMSS,2,"); }));
    EXPECT_TRUE(QueueHolds(*reader, L"$CRMSS,1,"));
    // OpenPort has put the read constant back to 3000, so this can only become true again when the
    // reader has bounded the second device too.
    EXPECT_TRUE(WaitUntil([&] { return ReaderHasTakenDevice(); })) << "the new device is bounded too";
}

// With no port open the thread sleeps: it looks again only when a port
// opens (or it is stopped), not on a pause, and then reads at once.
TEST_F(ReaderThreadTest, WithNoPortOpenItSleepsUntilAPortOpens) {
    AttachAndStart();
    // The first look must be over before the count is noted, or it would itself pass for a wake-up
    // in the comparison below.
    ASSERT_TRUE(WaitUntil([&] { return reader->PortLooks() >= 1; }));
    const unsigned long looks = reader->PortLooks();
    EXPECT_FALSE(reader->IsInputOpen());
    ClosePort();  // an action under the command lock that opens nothing
    std::this_thread::sleep_for(std::chrono::milliseconds(450));  // the old pause was 100 ms
    EXPECT_EQ(reader->PortLooks(), looks) << "woke without a port to read";

    ASSERT_TRUE(OpenPort());
    ASSERT_TRUE(pty.WriteMaster("$CRMSS,3,3,313.0,100*42\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return QueueHolds(*reader, L"$CRMSS,3,"); }));
    EXPECT_GT(reader->PortLooks(), looks);
}

// The reader reading an open port, counting its reports of a lost device.
class ReaderPortLostTest : public ReaderThreadTest {
protected:
    // The base set-up comes first because it prepares the port that is opened here. The handler is
    // set before the thread starts, and the final wait makes sure that each test begins with the
    // reader already on the device.
    void SetUp() override {
        ReaderThreadTest::SetUp();
        reader->SetPortLostHandler([this] { ++told; });
        ASSERT_TRUE(OpenPort());
        AttachAndStart();
        ASSERT_TRUE(WaitUntil([&] { return ReaderHasTakenDevice(); }));
    }

    // Atomic because the test polls the count while the handler may be adding to it on another
    // thread.
    std::atomic<int> told{0};
};

TEST_F(ReaderPortLostTest, DeviceGoneClosesThePortSaysWhyAndTellsTheController) {
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return !reader->IsInputOpen(); })) << "the hang-up closes the port";
    // Waited for separately, since the report may come a moment after the port is seen closed.
    EXPECT_TRUE(WaitUntil([&] { return told == 1; }));
    EXPECT_NE(prefix.DebugLog().find("[DGPS] kvCBeaconReaderThread: COM4: closed, its device is gone"),
              std::string::npos)
        << prefix.DebugLog();
    // Gives a repeated report time to arrive before the count is checked again.
    Sleep(300);
    EXPECT_EQ(told, 1) << "once";
}

TEST_F(ReaderPortLostTest, PortClosedByItsOwnerIsNotReportedAsLost) {
    ASSERT_TRUE(ClosePort());
    // A wrong report would come from the reader noticing the closed port, so it gets half a second
    // to do that.
    Sleep(500);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(prefix.DebugLog().find("the device is gone"), std::string::npos);
}

// Ten seconds of a full 4800-baud line in one go: the old pace (16 bytes per
// 100 ms) would need half a minute for it.
TEST_F(ReaderThreadTest, ReaderKeepsUpWithAFullLine) {
    ASSERT_TRUE(OpenPort());
    AttachAndStart();
    // A byte takes ten bits on the line with its start and stop bits, so 4800 baud is 480 bytes a
    // second and ten seconds are 4800 bytes.
    std::string line;
    int sentences = 0;
    while (line.size() < 4800) line += WithChecksum("$GPTXT,01,01,02," + std::to_string(sentences++)) + "\r\n";
    // The one signal status at the end is the marker: once it is queued, the reader has worked
    // through everything before it.
    line += "$CRMSS,27,18,313.0,100*4E\r\n";
    ASSERT_TRUE(pty.WriteMaster(line, std::chrono::seconds(20)));
    EXPECT_TRUE(WaitUntil([&] { return QueueHolds(*reader, L"$CRMSS,27,18"); }, std::chrono::seconds(10)));
}

// Counts without overlap, moving on by the length of the part after each match. The part must not
// be empty, or the search would stay where it is.
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Commands, waits and the reader at once, from several threads: every command
// gets through while other threads wait on the queue.
TEST_F(ReaderThreadTest, CommandsGoOutWhileOtherThreadsWaitOnTheQueue) {
    ASSERT_TRUE(OpenPort());
    AttachAndStart();
    std::atomic<bool> stop{false};
    // Only the receiver-side thread writes this string, and the test reads it after joining that
    // thread, so it needs no lock.
    std::string wire;
    const int rounds = 20;

    std::thread receiverSide([&] {
        for (int index = 0; !stop; ++index) {
            // Each pass sends one sentence of every kind that is waited for, so the waiting
            // threads can be served. The strength changes with each pass, so that sentence's
            // checksum is worked out anew.
            pty.WriteMaster(WithChecksum("$CRMSS," + std::to_string(index) + ",18,313.0,100") + "\r\n$PCSI,ACK*6C\r\n"
                            "$PCSI,CS0,BCN,1,313.0,M,100,LOCK,45,18,OK,1,491,V1.0,1*74\r\n");
            wire += pty.ReadMaster(4096, std::chrono::milliseconds(300));  // also paces the line
        }
        // A last read after the stop collects commands that were sent after the final pass of the
        // loop.
        wire += pty.ReadMaster(4096, std::chrono::milliseconds(300));
    });
    std::thread commands([&] {
        for (int round = 0; round < rounds; ++round) {
            EXPECT_TRUE(reader->TuneAutomatic(1));
            EXPECT_TRUE(reader->RequestFullStatus());
            EXPECT_TRUE(reader->IsInputOpen());
            Sleep(50);
        }
    });
    // The results are not checked: this thread and the next take from the same queue, and what
    // each finds depends on timing. They are here to keep waits going while the commands are sent.
    std::thread status([&] {
        for (int round = 0; round < 2; ++round) {
            LONG strength = 0, signalToNoise = 0, mskRate = 0, stationId = 0;
            double frequency = 0.0;
            reader->ReadSignalStatus(&strength, &signalToNoise, &frequency, &mskRate);
            reader->ReadFullStatus(&strength, &signalToNoise, &frequency, &mskRate, &stationId);
        }
    });
    std::thread tune([&] {
        for (int round = 0; round < 3; ++round) reader->WaitForAck();
    });
    // The receiver side is stopped last, because the waiting threads live on what it sends and it
    // still has to collect the final commands.
    commands.join();
    status.join();
    tune.join();
    stop = true;
    receiverSide.join();
    // The counts must be exact. A command lost lowers one, and so does a command broken up by
    // another, since only the whole text with its line end matches.
    EXPECT_EQ(CountOf(wire, "$GPMSK,,A,,A,1\r\n"), std::size_t{rounds});
    EXPECT_EQ(CountOf(wire, "$PCSI,1\r\n"), std::size_t{rounds});
}

}  // namespace

// A wait keeps its deadline from its start: a receiver that streams other
// sentences the whole time still fails an acknowledgement wait after about
// 2 s, and a reply that comes during the stream ends the wait then.
TEST_F(ReaderThreadTest, OtherSentencesNeitherLengthenAWaitNorHideItsReply) {
    ASSERT_TRUE(OpenPort());
    AttachAndStart();
    for (const bool acknowledge : {false, true}) {
        SCOPED_TRACE(acknowledge ? "acknowledged mid-stream" : "never acknowledged");
        std::atomic<bool> streaming{true};
        std::thread receiverSide([&] {
            const auto start = Clock::now();
            bool acknowledged = false;
            while (streaming) {
                // The acknowledgement goes out once, about 300 ms into the stream, well after the
                // wait has begun and well before its 2 s are over.
                if (acknowledge && !acknowledged && Clock::now() - start > std::chrono::milliseconds(300)) {
                    pty.WriteMaster("$PCSI,ACK*6C\r\n");
                    acknowledged = true;
                }
                // A new sentence every 50 ms is about 40 arrivals in the 2 s of a wait. If each
                // arrival started the time again, the wait would last as long as the stream does.
                pty.WriteMaster("$CRMSS,27,18,313.0,100*4E\r\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const auto begin = Clock::now();
        const BOOL got = reader->WaitForAck();
        const auto took = Clock::now() - begin;
        streaming = false;
        receiverSide.join();
        EXPECT_EQ(got, acknowledge ? TRUE : FALSE);
        if (acknowledge) {
            // 1900 ms serves as the dividing line in both passes: just under the full 2 s, so that
            // small timing differences do not make a full wait look like an early end.
            EXPECT_LT(took, std::chrono::milliseconds(1900)) << "ends when the acknowledgement is queued";
        } else {
            EXPECT_GE(took, std::chrono::milliseconds(1900));
            EXPECT_LT(took, std::chrono::milliseconds(3000)) << "the stream does not stretch the wait";
        }
    }
}

// A wait of a given length by kind, as a tune's settle time uses it.
TEST_F(ReaderThreadTest, AWaitByKindTakesOnlyItsKindWithinItsTime) {
    ASSERT_TRUE(OpenPort());
    AttachAndStart();
    ASSERT_TRUE(pty.WriteMaster("$CRMSS,27,18,313.0,100*4E\r\n$PCSI,ACK*6C\r\n"));
    // Both sentences are queued before the first wait, so that its failure is due to their kinds
    // and not to their arriving late.
    ASSERT_TRUE(WaitUntil([&] { return QueueCount(*reader) == 2; }));
    kvSReceivedSentence reply;
    EXPECT_FALSE(reader->WaitForReply(kvEReceivedKind::kFullStatus, &reply, 100));
    EXPECT_EQ(QueueCount(*reader), 2u) << "nothing taken by a wait that found nothing";
    // The signal status stands before the acknowledgement and goes with it, which is why the count
    // drops from 2 to 0 and not to 1.
    EXPECT_TRUE(reader->WaitForReply(kvEReceivedKind::kAcknowledgement, &reply, 100));
    EXPECT_EQ(reply.kind, kvEReceivedKind::kAcknowledgement);
    EXPECT_EQ(QueueCount(*reader), 0u) << "taken up to and including the reply";
}
