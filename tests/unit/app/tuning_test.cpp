// Tuning and station tracking against ostrel-sim on a pseudo-terminal, with
// the controller's threads running; and the lock state machine fed exact
// status sentences through the reader thread's queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/beacon_manager.h"
#include "receiver/sentence_queue.h"
#include "res/resource_ids.h"
#include "tests/support/nmea_checksum.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/app/controller_test_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The stations the simulator sends, and the catalogue entries of the same
// stations with other readings, so a test sees which source a value came from.
constexpr char kSimStations[] =
    "Europe,Germany,Helgoland,100,313000,491,492\r\n"
    "Europe,Denmark,Skagen,200,296500,452,453\r\n";
constexpr char kCatalogueWithOtherReadings[] =
    "Europe,Germany,Helgoland,50,313500,491,492\r\n"
    "Europe,Denmark,Skagen,75,297000,452,453\r\n";

struct HeardStation {
    int stationId;
    const wchar_t* beacon;
    const wchar_t* country;
    double kHz;
    int mskRate;
};
constexpr HeardStation kHeardStations[] = {
    {491, L"Helgoland", L"Germany", 313.0, 100},
    {452, L"Skagen", L"Denmark", 296.5, 200},
};

constexpr double kEmptyFrequency = 300.0;  // no station sends there
constexpr auto kLockTimeout = 30s;

// A controller started in a private prefix, its port open on the simulator.
class TuningWithSim : public ::testing::Test {
protected:
    void Begin(const char* catalogue, std::vector<std::string> simOptions = {}) {
        const std::string stations = prefix.Path() + "/sim-stations.csv";
        WriteFileText(stations, kSimStations);
        WriteSiteFile(prefix, catalogue);
        std::vector<std::string> arguments{"--port", "COM1:", "--sites", stations, "--search-seconds", "1",
                                           "--seed", "11"};
        arguments.insert(arguments.end(), simOptions.begin(), simOptions.end());
        sim = std::make_unique<SimProcess>(arguments);
        ASSERT_TRUE(sim->Started()) << sim->Error();
        manager = std::make_unique<kvCBeaconManager>();
        manager->instance = OstrelModule();  // as Initialize sets them
        manager->mainWindow = recorder.Window();
        InstallWindowShell(*manager);
        manager->activePage = kTuneActive;  // the Tune page: polls do not read
        ASSERT_TRUE(manager->Start());
        ASSERT_TRUE(OpenReceiverPort(*manager));
    }

    void TearDown() override {
        if (manager) CloseReceiverPort(*manager);
        manager.reset();
        sim.reset();
    }

    // Tunes from the Tune page, as the user does, and returns to the Status page.
    BOOL TuneFromTunePage(LONG mode) {
        manager->activePage = kTuneActive;
        manager->tuneMode = mode;
        BOOL acknowledged = manager->Tune(1);
        return acknowledged;
    }

    bool WaitForLock(bool locked) {
        return WaitUntil([&] { return (CopyState(*manager).locked != 0) == locked; }, kLockTimeout);
    }

    void SetSite(const std::wstring& beacon, double kHz, int mskRate, int stationId) {
        std::lock_guard lock(manager->stateLock);
        manager->currentSite.SetRegion(L"Kept region");
        manager->currentSite.SetCountry(L"Kept country");
        manager->currentSite.SetBeacon(beacon.c_str());
        manager->currentSite.SetFrequency(kHz);
        manager->currentSite.SetMskRate(mskRate);
        manager->currentSite.SetStationId(stationId);
    }

    TempPrefix prefix;
    kvCMessageRecorder recorder;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<kvCBeaconManager> manager;
};

}  // namespace

TEST_F(TuningWithSim, AutomaticTuneThenLockIdentifiesTheStationFromTheCatalogue) {
    ASSERT_NO_FATAL_FAILURE(Begin(kCatalogueWithOtherReadings));
    SetSite(L"Old beacon", 313.0, 100, 491);
    {
        std::lock_guard lock(manager->stateLock);
        manager->locked = TRUE;
        manager->signalToNoise = 12;
        manager->signalStrength = 40;
    }
    // The pages hear of the new site from the tune itself (it tells them
    // before it waits for the acknowledgement, which now comes at once, so
    // the tune may be over before the first look).
    std::atomic<bool> tuneReturned{false};
    BOOL acknowledged = FALSE;
    std::thread tuning([&] {
        acknowledged = TuneFromTunePage(kTuneAutomatic);
        tuneReturned = true;
    });
    bool postedByTheTune = false;
    EXPECT_TRUE(WaitUntil([&] {
        bool returned = tuneReturned;
        if (Contains(recorder.Take(), WM_SITE_CHANGED)) postedByTheTune = true;
        return postedByTheTune || returned;
    }));
    tuning.join();
    if (Contains(recorder.Take(), WM_SITE_CHANGED)) postedByTheTune = true;
    EXPECT_TRUE(postedByTheTune);
    ASSERT_TRUE(acknowledged);
    kvSControllerState tuned = CopyState(*manager);
    EXPECT_EQ(tuned.beacon, L"Automatic");
    EXPECT_EQ(tuned.region, L"Kept region");
    EXPECT_EQ(tuned.country, L"Kept country");
    EXPECT_EQ(tuned.siteFrequency, 0.0);
    EXPECT_EQ(tuned.siteMskRate, 0);
    EXPECT_EQ(tuned.stationId, 0);
    EXPECT_FALSE(tuned.locked);
    EXPECT_EQ(tuned.frequency, 0.0);
    EXPECT_EQ(tuned.mskRate, 0);
    EXPECT_EQ(tuned.signalToNoise, 0);
    EXPECT_EQ(tuned.signalStrength, 0);

    manager->activePage = kStatusActive;
    ASSERT_TRUE(WaitUntil(
        [&] {
            kvSControllerState state = CopyState(*manager);
            return state.locked && state.stationId != 0;
        },
        kLockTimeout));
    kvSControllerState identified = CopyState(*manager);
    const HeardStation* heard = nullptr;
    for (const HeardStation& station : kHeardStations)
        if (station.stationId == identified.stationId) heard = &station;
    ASSERT_NE(heard, nullptr) << "station " << identified.stationId;
    // Texts from the catalogue, frequency and rate as the receiver hears them.
    EXPECT_EQ(identified.beacon, heard->beacon);
    EXPECT_EQ(identified.country, heard->country);
    EXPECT_EQ(identified.region, L"Europe");
    EXPECT_EQ(identified.siteFrequency, heard->kHz);
    EXPECT_EQ(identified.siteMskRate, heard->mskRate);
    // A poll that finds no status sentence zeroes the receiver's readings until
    // the next one, so these are waited for rather than read once.
    EXPECT_TRUE(WaitUntil([&] {
        kvSControllerState state = CopyState(*manager);
        return state.frequency == heard->kHz && state.mskRate == heard->mskRate;
    }));

    // Lose the lock: the receiver is sent where nothing transmits, while the
    // controller stays in automatic mode.
    ASSERT_TRUE(manager->readerThread.TuneManual(kEmptyFrequency, heard->mskRate, 1));
    ASSERT_TRUE(WaitForLock(false));
    kvSControllerState lost = CopyState(*manager);
    EXPECT_EQ(lost.siteFrequency, 0.0);
    EXPECT_EQ(lost.siteMskRate, 0);
    EXPECT_EQ(lost.beacon, heard->beacon);
    EXPECT_EQ(lost.stationId, identified.stationId);
}

TEST_F(TuningWithSim, FrequencyAndSiteTunesLeaveTheSiteAloneThroughLockAndLoss) {
    ASSERT_NO_FATAL_FAILURE(Begin(kSimStations));
    struct Case {
        const char* legend;
        LONG mode;
        const wchar_t* beacon;  // after the tune
    } cases[] = {
        {"by frequency", kTuneByFrequency, L"Selected by frequncy"},
        {"by site", kTuneBySite, L"Skagen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        SetSite(L"Skagen", 296.5, 200, 452);
        ASSERT_TRUE(TuneFromTunePage(c.mode));
        kvSControllerState tuned = CopyState(*manager);
        EXPECT_EQ(tuned.beacon, c.beacon);
        EXPECT_EQ(tuned.frequency, 296.5);
        EXPECT_EQ(tuned.mskRate, 200);
        EXPECT_FALSE(tuned.locked);

        manager->activePage = kStatusActive;
        ASSERT_TRUE(WaitForLock(true));
        kvSControllerState held = CopyState(*manager);
        EXPECT_EQ(held.beacon, c.beacon);
        EXPECT_EQ(held.siteFrequency, 296.5);
        EXPECT_EQ(held.stationId, 452);
        EXPECT_EQ(held.region, L"Kept region");

        // Retune to an empty frequency: the tune keeps the lock flag as it
        // was; the next polls lose it, and no site field changes.
        {
            std::lock_guard lock(manager->stateLock);
            manager->currentSite.SetFrequency(kEmptyFrequency);
        }
        ASSERT_TRUE(TuneFromTunePage(c.mode));
        EXPECT_TRUE(CopyState(*manager).locked);
        manager->activePage = kStatusActive;
        ASSERT_TRUE(WaitForLock(false));
        kvSControllerState lost = CopyState(*manager);
        EXPECT_EQ(lost.beacon, c.beacon);
        EXPECT_EQ(lost.siteFrequency, kEmptyFrequency);
        EXPECT_EQ(lost.siteMskRate, 200);
        EXPECT_EQ(lost.stationId, 452);
        EXPECT_EQ(lost.region, L"Kept region");
    }
}

TEST_F(TuningWithSim, StatusIntervalAbove100IsRefusedWithoutAPause) {
    ASSERT_NO_FATAL_FAILURE(Begin(kSimStations));
    struct Case {
        const char* legend;
        LONG mode;
        const wchar_t* beacon;  // the frequency tune names the site before it sends
    } cases[] = {
        {"automatic", kTuneAutomatic, L"Kept"},
        {"by frequency", kTuneByFrequency, L"Selected by frequncy"},
        {"by site", kTuneBySite, L"Kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        SetSite(L"Kept", 296.5, 200, 452);
        manager->tuneMode = c.mode;
        auto begin = Clock::now();
        EXPECT_FALSE(manager->Tune(101));
        // No 2000 ms pause and no notification: the command was never sent.
        EXPECT_LT(Clock::now() - begin, 1500ms);
        EXPECT_TRUE(recorder.Take().empty());
        kvSControllerState state = CopyState(*manager);
        EXPECT_EQ(state.beacon, c.beacon);
        EXPECT_EQ(state.siteFrequency, 296.5);
        EXPECT_EQ(state.frequency, 0.0);
    }
}

// Every tune, the release tune at stop included, ends as soon as the
// receiver acknowledges it; without an acknowledgement a tune waits the
// settle time and the usual wait, and fails.
TEST_F(TuningWithSim, UserTunesAndTheReleaseTuneEndWithTheAcknowledgement) {
    ASSERT_NO_FATAL_FAILURE(Begin(kSimStations));
    SetSite(L"Skagen", 296.5, 200, 452);
    manager->tuneMode = kTuneBySite;
    const struct {
        const char* legend;
        DWORD interval;
    } cases[] = {
        {"a user's tune", 1},
        {"the release tune", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const auto begin = Clock::now();
        EXPECT_TRUE(manager->Tune(c.interval));
        EXPECT_LT(Clock::now() - begin, 1900ms) << "the acknowledgement comes at once";
    }
}

TEST_F(TuningWithSim, AUserTuneWithoutAcknowledgementWaitsTheSettleTimeAndTheAckWait) {
    ASSERT_NO_FATAL_FAILURE(Begin(kSimStations, {"--drop-acks"}));
    SetSite(L"Skagen", 296.5, 200, 452);
    manager->tuneMode = kTuneBySite;
    const auto begin = Clock::now();
    EXPECT_FALSE(manager->Tune(1));
    EXPECT_GE(Clock::now() - begin, 4000ms);
}

TEST_F(TuningWithSim, PollReadsOnlyWhileTheStatusPageIsShown) {
    ASSERT_NO_FATAL_FAILURE(Begin(kSimStations));
    SetSite(L"Skagen", 296.5, 200, 452);
    ASSERT_TRUE(TuneFromTunePage(kTuneBySite));  // status sentences every second from now on
    recorder.Take();
    for (LONG page : {kConfigurationActive, kTuneActive}) {
        SCOPED_TRACE(page);
        manager->activePage = page;
        {
            std::lock_guard lock(manager->stateLock);
            manager->frequency = 1.5;
            manager->mskRate = 3;
            manager->signalToNoise = 4;
            manager->signalStrength = 5;
        }
        EXPECT_FALSE(manager->PollStatus());
        kvSControllerState state = CopyState(*manager);
        EXPECT_EQ(state.frequency, 1.5);
        EXPECT_EQ(state.mskRate, 3);
        EXPECT_EQ(state.signalToNoise, 4);
        EXPECT_EQ(state.signalStrength, 5);
        EXPECT_TRUE(recorder.Take().empty());
    }
    manager->activePage = kStatusActive;
    EXPECT_TRUE(WaitUntil([&] { return manager->PollStatus() != 0; }, kLockTimeout));
}

TEST(Tuning, TuneWithThePortClosedReturnsAtOnceAndChangesNothing) {
    TempPrefix prefix;
    kvCMessageRecorder recorder;
    auto manager = std::make_unique<kvCBeaconManager>();
    manager->instance = OstrelModule();
    manager->mainWindow = recorder.Window();
    InstallWindowShell(*manager);
    ASSERT_TRUE(manager->Start());
    {
        std::lock_guard lock(manager->stateLock);
        manager->currentSite.SetBeacon(L"Kept");
        manager->currentSite.SetFrequency(296.5);
        manager->frequency = 7.0;
        manager->locked = TRUE;
    }
    for (LONG mode : {kTuneAutomatic, kTuneByFrequency, kTuneBySite}) {
        SCOPED_TRACE(mode);
        manager->tuneMode = mode;
        auto begin = Clock::now();
        EXPECT_FALSE(manager->Tune(1));
        EXPECT_LT(Clock::now() - begin, 1500ms);  // no 2000 ms pause
        EXPECT_TRUE(recorder.Take().empty());
        kvSControllerState state = CopyState(*manager);
        EXPECT_EQ(state.beacon, L"Kept");
        EXPECT_EQ(state.siteFrequency, 296.5);
        EXPECT_EQ(state.frequency, 7.0);
        EXPECT_TRUE(state.locked);
    }
    manager->Stop();
}

// The lock state machine on exact readings. No worker thread runs: the
// receiver is attached to the reader thread object, the port is open on a
// silent simulator, and each poll finds the sentences the test queued.
class LockStateMachine : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSiteFile(prefix, kSimStations);
        sim = std::make_unique<SimProcess>(std::vector<std::string>{"--port", "COM1:", "--silent"});
        ASSERT_TRUE(sim->Started()) << sim->Error();
        manager = std::make_unique<kvCBeaconManager>();
        manager->mainWindow = recorder.Window();
        InstallWindowShell(*manager);
        ASSERT_TRUE(manager->LoadSiteList());
        manager->readerThread.AttachReceiver(&manager->receiver);
        ASSERT_TRUE(OpenReceiverPort(*manager));
        manager->activePage = kStatusActive;
    }
    void TearDown() override {
        if (manager) CloseReceiverPort(*manager);
        manager.reset();
        sim.reset();
    }

    void Queue(const std::vector<std::wstring>& sentences) {
        kvCCriticalSectionLock lock(manager->readerThread.queueLock);
        for (const std::wstring& sentence : sentences)
            AppendBoundedSentence(manager->readerThread.sentenceQueue, sentence.c_str());
    }

    TempPrefix prefix;
    kvCMessageRecorder recorder;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<kvCBeaconManager> manager;
};

namespace {

const std::vector<UINT> kStatusOnly{WM_STATUS_CHANGED};
const std::vector<UINT> kSiteThenStatus{WM_SITE_CHANGED, WM_STATUS_CHANGED};

std::wstring SignalStatus(int signalToNoise, const wchar_t* kHz = L"313.0", int mskRate = 100) {
    return WithChecksum(L"$CRMSS,30," + std::to_wstring(signalToNoise) + L"," + kHz + L"," + std::to_wstring(mskRate));
}

// "$PCSI,CS0": field 3 kHz, 5 bps, 7 strength, 8 signal-to-noise, 11 station.
std::wstring FullStatus(int stationId) {
    return WithChecksum(L"$PCSI,CS0,A,1,313.0,B,100,C,31,12,D,0," + std::to_wstring(stationId) + L",E,0");
}

}  // namespace

TEST_F(LockStateMachine, ThresholdIsSevenBothWays) {
    manager->tuneMode = kTuneByFrequency;
    struct Step {
        const char* legend;
        int signalToNoise;
        BOOL locked;  // after the poll
        std::vector<UINT> posted;
    } steps[] = {
        {"6 stays unlocked", 6, FALSE, kStatusOnly},
        {"7 locks", 7, TRUE, kStatusOnly},
        {"7 again stays locked", 7, TRUE, kStatusOnly},
        {"6 unlocks", 6, FALSE, kSiteThenStatus},
        {"negative stays unlocked", -3, FALSE, kStatusOnly},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.legend);
        Queue({SignalStatus(step.signalToNoise)});
        EXPECT_TRUE(manager->PollStatus());
        kvSControllerState state = CopyState(*manager);
        EXPECT_EQ(state.locked, step.locked);
        EXPECT_EQ(state.signalToNoise, step.signalToNoise);
        EXPECT_EQ(state.frequency, 313.0);
        EXPECT_EQ(state.siteFrequency, 0.0) << "a frequency tune's site is left alone";
        EXPECT_EQ(recorder.Take(), step.posted);
    }
}

TEST_F(LockStateMachine, StationNotInTheCatalogueClearsTheSiteAndIsAskedForAgain) {
    manager->tuneMode = kTuneAutomatic;
    {
        std::lock_guard lock(manager->stateLock);
        manager->currentSite.SetBeacon(L"Automatic");
        manager->currentSite.SetRegion(L"Europe");
    }
    Queue({SignalStatus(12, L"305.5", 50), FullStatus(777)});
    EXPECT_TRUE(manager->PollStatus());
    EXPECT_EQ(recorder.Take(), kSiteThenStatus);
    kvSControllerState unknown = CopyState(*manager);
    EXPECT_TRUE(unknown.locked);
    EXPECT_EQ(unknown.stationId, 0);
    EXPECT_EQ(unknown.beacon, L"");
    EXPECT_EQ(unknown.region, L"");
    EXPECT_EQ(unknown.siteFrequency, 313.0) << "the full status reading wins";
    EXPECT_EQ(unknown.siteMskRate, 100);

    // Lost and gained again: the identifier is still 0, so the full status is
    // asked for again, and this time the station is known.
    // One report per poll: a poll reads the newest one queued.
    Queue({SignalStatus(3)});
    EXPECT_TRUE(manager->PollStatus());
    EXPECT_FALSE(CopyState(*manager).locked);
    Queue({SignalStatus(12), FullStatus(452)});
    EXPECT_TRUE(manager->PollStatus());
    EXPECT_EQ(recorder.Take(), (std::vector<UINT>{WM_SITE_CHANGED, WM_STATUS_CHANGED, WM_SITE_CHANGED,
                                                  WM_STATUS_CHANGED}));
    kvSControllerState known = CopyState(*manager);
    EXPECT_TRUE(known.locked);
    EXPECT_EQ(known.stationId, 452);
    EXPECT_EQ(known.beacon, L"Skagen");
    EXPECT_EQ(known.siteFrequency, 313.0);
    EXPECT_EQ(known.signalToNoise, 12);

    // Identified, lost and gained again: the station may be another one, so
    // it is identified again.
    Queue({SignalStatus(3)});
    EXPECT_TRUE(manager->PollStatus());
    Queue({SignalStatus(12, L"296.5", 200), FullStatus(491)});
    EXPECT_TRUE(manager->PollStatus());
    EXPECT_EQ(recorder.Take(), (std::vector<UINT>{WM_SITE_CHANGED, WM_STATUS_CHANGED, WM_SITE_CHANGED,
                                                  WM_STATUS_CHANGED}));
    kvSControllerState again = CopyState(*manager);
    EXPECT_EQ(again.beacon, L"Helgoland");
    EXPECT_EQ(again.stationId, 491);
    EXPECT_EQ(again.siteFrequency, 313.0) << "the full status reading wins";
}

TEST_F(LockStateMachine, AHeldLockThatMovesIsIdentifiedAgain) {
    manager->tuneMode = kTuneAutomatic;
    Queue({SignalStatus(12, L"296.5", 200), FullStatus(452)});
    EXPECT_TRUE(manager->PollStatus());
    EXPECT_EQ(recorder.Take(), kSiteThenStatus);
    ASSERT_EQ(CopyState(*manager).beacon, L"Skagen");

    struct Step {
        const char* legend;
        std::vector<std::wstring> sentences;
        std::vector<UINT> posted;
        const wchar_t* beacon;
    } steps[] = {
        {"same frequency and rate: no new identification", {SignalStatus(12, L"313.0", 100)}, kStatusOnly,
         L"Skagen"},
        {"another frequency", {SignalStatus(12, L"296.5", 100), FullStatus(491)}, kSiteThenStatus, L"Helgoland"},
        {"another rate", {SignalStatus(12, L"313.0", 200), FullStatus(452)}, kSiteThenStatus, L"Skagen"},
        {"within a quarter kHz is the same station", {SignalStatus(12, L"313.2", 100)}, kStatusOnly, L"Skagen"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.legend);
        Queue(step.sentences);
        EXPECT_TRUE(manager->PollStatus());
        EXPECT_EQ(recorder.Take(), step.posted);
        kvSControllerState state = CopyState(*manager);
        EXPECT_TRUE(state.locked);
        EXPECT_EQ(state.beacon, step.beacon);
    }
}

TEST_F(LockStateMachine, ASharedIdentifierNamesTheSiteWhereTheReceiverIsLocked) {
    // Two sites share 440; a lookup by the identifier alone gives Paradip.
    WriteSiteFile(prefix,
                  "Africa,Egypt,Alexandria,200,284000,440,320\n"
                  "Asia,India,Paradip,200,290000,440,121\n");
    manager->ClearSiteList();
    ASSERT_TRUE(manager->LoadSiteList());
    manager->tuneMode = 0;
    struct Step {
        const char* legend;
        std::vector<std::wstring> sentences;
        const wchar_t* beacon;
    } steps[] = {
        {"as the full status says", {SignalStatus(12, L"284.0", 200),
                                     WithChecksum(L"$PCSI,CS0,A,1,284.0,B,200,C,31,12,D,0,440,E,0")}, L"Alexandria"},
        {"a full status without frequency and rate: as the status says",
         {SignalStatus(3), SignalStatus(12, L"284.0", 200), WithChecksum(L"$PCSI,CS0,A,1,,B,,C,31,12,D,0,440,E,0")},
         L"Alexandria"},
        {"no site heard there: the last, as before", {SignalStatus(3), SignalStatus(12, L"313.0", 100),
                                                      WithChecksum(L"$PCSI,CS0,A,1,313.0,B,100,C,31,12,D,0,440,E,0")},
         L"Paradip"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.legend);
        // One poll for each status sentence, queued with what follows it (a
        // poll reads the newest); the last gains the lock.
        for (std::size_t at = 0; at < step.sentences.size();) {
            std::vector<std::wstring> report{step.sentences[at++]};
            while (at < step.sentences.size() && step.sentences[at].rfind(L"$CRMSS", 0) != 0)
                report.push_back(step.sentences[at++]);
            Queue(report);
            EXPECT_TRUE(manager->PollStatus());
        }
        kvSControllerState state = CopyState(*manager);
        EXPECT_TRUE(state.locked);
        EXPECT_EQ(state.beacon, step.beacon);
    }
}

TEST_F(LockStateMachine, NoStatusSentenceFailsThePollAndZeroesTheReadings) {
    {
        std::lock_guard lock(manager->stateLock);
        manager->locked = TRUE;
        manager->frequency = 313.0;
        manager->signalToNoise = 12;
    }
    EXPECT_FALSE(manager->PollStatus());  // nothing queued: the wait runs out
    EXPECT_TRUE(recorder.Take().empty());
    kvSControllerState state = CopyState(*manager);
    EXPECT_TRUE(state.locked);
    EXPECT_EQ(state.frequency, 0.0);
    EXPECT_EQ(state.signalToNoise, 0);
}

// The simulator is silent: an acknowledgement left over from an earlier
// command is all there is, and it must not pass for this tune's.
TEST_F(LockStateMachine, AnAcknowledgementQueuedBeforeTheTuneDoesNotAnswerIt) {
    manager->tuneMode = kTuneBySite;
    {
        std::lock_guard lock(manager->stateLock);
        manager->currentSite.SetFrequency(313.0);
        manager->currentSite.SetMskRate(100);
    }
    Queue({WithChecksum(L"$PCSI,ACK"), SignalStatus(12)});
    EXPECT_FALSE(manager->Tune(1));
    EXPECT_TRUE(manager->PollStatus()) << "only acknowledgements are taken before a tune";
}

namespace {

// A report as the reader thread receives it: checked, timed and queued.
void Receive(kvCBeaconManager& manager, const std::wstring& sentence) {
    const std::string bytes(sentence.begin(), sentence.end());
    const std::string line = bytes + "\r\n";
    manager.readerThread.ProcessReceivedBytes(reinterpret_cast<const BYTE*>(line.data()),
                                              static_cast<DWORD>(line.size()));
}

BOOL IsStale(kvCBeaconManager& manager) {
    std::lock_guard lock(manager.stateLock);
    return manager.statusStale;
}

}  // namespace

TEST_F(LockStateMachine, SilenceMakesTheReadingsStaleUntilTheNextReport) {
    manager->tuneMode = kTuneBySite;
    Receive(*manager, SignalStatus(12));
    EXPECT_TRUE(manager->PollStatus());
    ASSERT_TRUE(CopyState(*manager).locked);
    recorder.Take();

    manager->CheckStatusSilence();
    EXPECT_FALSE(IsStale(*manager)) << "a report came just now";
    EXPECT_TRUE(recorder.Take().empty());

    // No report for the silence limit (5 s of real time).
    ASSERT_TRUE(WaitUntil(
        [&] {
            manager->CheckStatusSilence();
            return IsStale(*manager) == TRUE;
        },
        std::chrono::seconds(15)));
    EXPECT_FALSE(CopyState(*manager).locked) << "so the next lock is a lock gained";
    EXPECT_EQ(recorder.Take(), kStatusOnly);
    manager->CheckStatusSilence();
    EXPECT_TRUE(recorder.Take().empty()) << "told once";

    Receive(*manager, SignalStatus(12));
    EXPECT_TRUE(manager->PollStatus());
    EXPECT_FALSE(IsStale(*manager));
    EXPECT_TRUE(CopyState(*manager).locked);
}

TEST_F(LockStateMachine, ReadingsThatStopGoStaleThoughTheReceiverGoesOnReporting) {
    manager->tuneMode = kTuneBySite;
    manager->StatusPageShown();
    Receive(*manager, SignalStatus(12));
    EXPECT_TRUE(manager->PollStatus());
    ASSERT_FALSE(IsStale(*manager));
    // Reports keep arriving, but nothing polls them any more (the status
    // monitor was stopped from outside).
    ASSERT_TRUE(WaitUntil(
        [&] {
            Receive(*manager, SignalStatus(12));
            manager->CheckStatusSilence();
            return IsStale(*manager) == TRUE;
        },
        std::chrono::seconds(15)));
    EXPECT_FALSE(CopyState(*manager).locked);
    Receive(*manager, SignalStatus(12));
    EXPECT_TRUE(manager->PollStatus());
    EXPECT_FALSE(IsStale(*manager)) << "a reading taken again is live";
}

TEST_F(LockStateMachine, SilenceIsNotWatchedOffTheStatusPage) {
    manager->activePage = kConfigurationActive;
    manager->CheckStatusSilence();  // nothing has ever been reported
    EXPECT_FALSE(IsStale(*manager));
    EXPECT_TRUE(recorder.Take().empty());
    manager->activePage = kStatusActive;
    manager->CheckStatusSilence();
    EXPECT_TRUE(IsStale(*manager));
}
