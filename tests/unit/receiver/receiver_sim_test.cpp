// End to end: ostrel-sim on a pseudo-terminal as the receiver, opened as
// "COM4:" the way the Configure page opens it, with the reader thread
// attached and running, and every operation through its locks.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/beacon_manager.h"  // kLockThreshold, the program's lock
#include "platform/kernel/events.h"
#include "platform/kernel/handle_table.h"
#include "receiver/reader_thread.h"
#include "receiver/status_thread.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_prefix.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Region,Country,Name,rate,frequency in Hz,station id,second station id
const char kSiteFile[] = "Region A,Country B,Alpha Point,100,313000,491,492\r\n";
constexpr double kStationKHz = 313.0;
constexpr LONG kStationRate = 100;
constexpr LONG kStationId = 491;

struct SignalStatus {
    // The fields start at -1 so that a zero found later was written by the read. The test with the
    // silent receiver depends on this.
    LONG strength = -1, signalToNoise = -1, mskRate = -1;
    double frequency = -1.0;
};

class ReceiverSimTest : public ::testing::Test {
protected:
    // The file has to be there before Connect passes its path to the simulator.
    void SetUp() override { WriteFileText(prefix.Path() + "/sites.csv", kSiteFile); }
    void TearDown() override {
        // The reader goes before the port is closed, because it was handed a pointer to the
        // receiver that owns the port.
        reader.reset();
        receiver.outputPort->Close();
    }

    // Starts the simulator on COM4:, opens the port, attaches and starts the reader.
    void Connect(std::initializer_list<std::string> extra = {}) {
        std::vector<std::string> arguments = {"--port", "COM4:", "--sites", prefix.Path() + "/sites.csv",
                                              "--seed", "7",     "--search-seconds", "1"};
        // Extra options follow the common ones, so a test can add "--silent" or "--channel-field"
        // without repeating the rest.
        arguments.insert(arguments.end(), extra);
        // The simulator has to be up before the port is opened, as it is what answers on COM4:.
        sim = std::make_unique<SimProcess>(arguments);
        ASSERT_TRUE(sim->Started()) << sim->Error();
        // The port is opened under the reader's command lock, and the lambda's result comes back
        // through WithCommandLock, so a failed open ends Connect here.
        ASSERT_TRUE(reader->WithCommandLock([this] {
            COMMTIMEOUTS timeouts{1, 1, 3000, 10, 1000};
            return receiver.outputPort->OpenWithTimeouts(L"COM4:", 4800, 0, 8, 0, GENERIC_READ | GENERIC_WRITE,
                                                         &timeouts);
        }));
        // The receiver is attached before the thread starts, so the thread has it from its first
        // read on.
        reader->AttachReceiver(&receiver);
        ASSERT_TRUE(reader->StartThread());
        ASSERT_TRUE(reader->PrepareReceiver());
    }

    bool Queued(const wchar_t* name) {
        // Held for the whole walk, because the reader thread adds to the list meanwhile. Nothing
        // is removed, so the sentence is still there for the read that follows. The match is on
        // any part of the text: "$PCSI,ACK" also finds "$PCSI,ACK*6C".
        kvCCriticalSectionLock lock(reader->queueLock);
        for (const kvCStringList* node = *reader->sentenceQueue; node; node = node->next)
            if (std::wcsstr(node->text, name)) return true;
        return false;
    }
    // As a tune does: the acknowledgement is queued before the wait begins.
    bool Acknowledged() { return WaitUntil([&] { return Queued(L"$PCSI,ACK"); }) && reader->WaitForAck(); }

    // Reads status sentences as they come until one shows a lock.
    bool WaitForLock(SignalStatus& status) {
        return WaitUntil(
            [&] {
                // ReadSignalStatus is called only once a sentence is there to take, so a pass
                // without one ends at once instead of sitting in the read's own wait.
                if (!Queued(L"$CRMSS")) return false;
                // Each pass overwrites status, so after a true result it holds the reading that
                // reached the threshold, and after a time-out the last weaker one.
                return reader->ReadSignalStatus(&status.strength, &status.signalToNoise, &status.frequency,
                                                &status.mskRate) &&
                       status.signalToNoise >= kLockThreshold;
            },
            30s);
    }

    // Members are destroyed from the last to the first, so the reader goes before the receiver it
    // points to, and the prefix outlives them all.
    TempPrefix prefix;
    std::unique_ptr<SimProcess> sim;
    kvCBeaconReceiver receiver{L"COM4:", 4800, 0, 8, 0};
    std::unique_ptr<kvCBeaconReaderThread> reader = std::make_unique<kvCBeaconReaderThread>();
};

TEST_F(ReceiverSimTest, AutomaticAndManualTunesAreAcknowledged) {
    Connect();
    ASSERT_TRUE(reader->TuneAutomatic(1));
    EXPECT_TRUE(Acknowledged());
    ASSERT_TRUE(reader->TuneManual(kStationKHz, kStationRate, 1));
    EXPECT_TRUE(Acknowledged());
}

class ReceiverSimStatusTest : public ReceiverSimTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReceiverSimStatusTest, SignalStatusIsReadLiveUntilLock) {
    // Both forms of the status sentence face the same checks, so the extra channel field must not
    // shift the four that are read.
    if (GetParam())
        Connect({"--channel-field"});
    else
        Connect();
    ASSERT_TRUE(reader->TuneManual(kStationKHz, kStationRate, 1));
    SignalStatus status;
    ASSERT_TRUE(WaitForLock(status));
    EXPECT_DOUBLE_EQ(status.frequency, kStationKHz);
    EXPECT_EQ(status.mskRate, kStationRate);
    EXPECT_GT(status.strength, 0);
}

INSTANTIATE_TEST_SUITE_P(StatusForms, ReceiverSimStatusTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithChannelField" : "FourFields";
                         });

TEST_F(ReceiverSimTest, FullStatusRequestBringsStationId) {
    Connect();
    ASSERT_TRUE(reader->TuneAutomatic(1));
    SignalStatus locked;
    // The full status is requested only after a lock, so that the reply can name the station and
    // show a signal at or above the threshold.
    ASSERT_TRUE(WaitForLock(locked));
    ASSERT_TRUE(reader->RequestFullStatus());
    // ReadFullStatus gives no result that is checked here, so the test first makes sure the reply
    // is queued.
    ASSERT_TRUE(WaitUntil([&] { return Queued(L"$PCSI,CS0"); }));
    SignalStatus status;
    LONG stationId = 0;
    reader->ReadFullStatus(&status.strength, &status.signalToNoise, &status.frequency, &status.mskRate, &stationId);
    EXPECT_EQ(stationId, kStationId);
    EXPECT_DOUBLE_EQ(status.frequency, kStationKHz);
    EXPECT_EQ(status.mskRate, kStationRate);
    EXPECT_GE(status.signalToNoise, kLockThreshold);
}

// The status monitor polling as the Status page has it: with the receiver
// reporting every second, every poll gets its sentence.
TEST_F(ReceiverSimTest, StatusMonitorPollsGetEverySentence) {
    Connect();
    ASSERT_TRUE(reader->TuneManual(kStationKHz, kStationRate, 1));
    ASSERT_TRUE(Acknowledged());
    // Atomic because the monitor's thread counts while this one reads.
    std::atomic<int> polls{0}, failed{0};
    kvCBeaconStatusThread monitor([&] {
        SignalStatus status;
        // A failure is counted before its poll is, so once polls shows 8, the failures among those
        // eight are already in.
        if (!reader->ReadSignalStatus(&status.strength, &status.signalToNoise, &status.frequency, &status.mskRate))
            ++failed;
        ++polls;
    });
    ASSERT_TRUE(monitor.StartThread());
    // Only an EXPECT, so that after a time-out the monitor is still stopped below; its callback
    // uses variables local to this test.
    EXPECT_TRUE(WaitUntil([&] { return polls >= 8; }, 60s));
    monitor.RequestStop();
    ASSERT_TRUE(WaitForThreadEnd(monitor.threadHandle, 10000));
    EXPECT_EQ(failed.load(), 0) << "of " << polls.load() << " polls";
}

TEST_F(ReceiverSimTest, SilentReceiverWaitsGiveUpAfterAboutTwoSeconds) {
    Connect({"--silent"});
    ASSERT_TRUE(reader->TuneAutomatic(1)) << "the command itself goes out";

    auto start = Clock::now();
    EXPECT_FALSE(reader->WaitForAck());
    auto waited = Clock::now() - start;
    // 100 ms of slack below two seconds; the upper limit is wide so that a busy machine does not
    // fail the test.
    EXPECT_GE(waited, 1900ms);
    EXPECT_LT(waited, 10s);

    SignalStatus status;
    EXPECT_FALSE(
        reader->ReadSignalStatus(&status.strength, &status.signalToNoise, &status.frequency, &status.mskRate));
    // The fields went in as -1, so these zeros show that a failed read clears its outputs.
    EXPECT_EQ(status.strength, 0);
    EXPECT_EQ(status.signalToNoise, 0);
    EXPECT_EQ(status.frequency, 0.0);
    EXPECT_EQ(status.mskRate, 0);

    SignalStatus full;
    LONG stationId = -1;
    reader->ReadFullStatus(&full.strength, &full.signalToNoise, &full.frequency, &full.mskRate, &stationId);
    EXPECT_EQ(stationId, 0);
    EXPECT_EQ(full.frequency, 0.0);
}

TEST_F(ReceiverSimTest, StopWhileReadPendingIsSeenByAnotherProgram) {
    Connect({"--silent"});
    reader->RequestStop();
    // The 2000 ms here is shorter than the 3000 ms a read may take with the time-outs set in
    // Connect, so a read just begun has to be cut off for the stop to be seen in time.
    std::string wait = std::string(OSTREL_EVENT_PATH) + " wait Beacon_Reader_Thread_Done --timeout 2000";
    int status = std::system(wait.c_str());
    // The exit status has a meaning only if the process ended by itself, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The event says the thread is done; waiting on the handle shows that it has really ended.
    EXPECT_TRUE(WaitForThreadEnd(reader->threadHandle, 2000));
}

}  // namespace
