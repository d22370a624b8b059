// Two beacon sessions in one process, each on its own pseudo-terminal with
// its own ostrel-sim, tuning and reading at the same time: nothing of one
// link (ports, reader, queue, last reading, named objects) is shared.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/beacon_manager.h"  // kLockThreshold
#include "app/beacon_session.h"
#include "platform/kernel/events.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_prefix.h"

namespace {

using namespace std::chrono_literals;

struct Station {
    const char* port;
    const wchar_t* portName;
    const char* siteLine;
    double kHz;
    LONG rate;
    LONG stationId;
};

constexpr Station kStations[] = {
    {"COM1:", L"COM1:", "Region A,Country B,Alpha Point,100,313000,491,492\r\n", 313.0, 100, 491},
    {"COM2:", L"COM2:", "Region C,Country D,Beta Head,200,296500,452,453\r\n", 296.5, 200, 452},
};

// Counts what the session tells its observers.
class CountingObserver : public kvIBeaconSessionObserver {
public:
    void ReadingTaken(const kvSSessionReading& reading) override {
        ++readings;
        lastRate = reading.mskRate;
    }
    void PortChanged(BOOL open) override { (open ? opened : closed)++; }
    std::atomic<int> readings{0}, opened{0}, closed{0};
    std::atomic<LONG> lastRate{0};
};

struct Outcome {
    bool opened = false, started = false, acknowledged = false, lockedAtStation = false;
    LONG identified = 0;
};

// What a front end does on one session: open, prepare, tune, read to a lock,
// identify the station.
Outcome Drive(kvCBeaconSession& session, const Station& station) {
    Outcome outcome;
    DWORD error = 0;
    outcome.opened = session.Open(station.portName, nullptr, &error);
    if (!outcome.opened) return outcome;
    outcome.started = session.StartReader();
    session.Prepare();
    kvSTuneRequest tune;
    tune.automatic = false;
    tune.frequency = station.kHz;
    tune.bitRate = station.rate;
    outcome.acknowledged = session.Tune(tune);
    outcome.lockedAtStation = WaitUntil(
        [&] {
            LONG strength = 0, snr = 0, rate = 0;
            double kHz = 0.0;
            return session.ReadSignalStatus(&strength, &snr, &kHz, &rate) && snr >= kLockThreshold &&
                   kHz == station.kHz && rate == station.rate;
        },
        30s);
    outcome.identified = session.IdentifyStation(nullptr);
    return outcome;
}

TEST(BeaconSession, TwoSessionsOnTwoPortsTuneAndReadAtOnce) {
    TempPrefix prefix;
    std::unique_ptr<SimProcess> sims[2];
    for (int i = 0; i < 2; ++i) {
        const std::string sites = prefix.Path() + "/sites" + std::to_string(i) + ".csv";
        WriteFileText(sites, kStations[i].siteLine);
        sims[i] = std::make_unique<SimProcess>(std::vector<std::string>{
            "--port", kStations[i].port, "--sites", sites, "--seed", "7", "--search-seconds", "1"});
        ASSERT_TRUE(sims[i]->Started()) << sims[i]->Error();
    }
    CountingObserver observers[2];
    Outcome outcomes[2];
    {
        kvCBeaconSession sessions[2] = {kvCBeaconSession(kvESessionObjects::None),
                                        kvCBeaconSession(kvESessionObjects::None)};
        for (int i = 0; i < 2; ++i) sessions[i].AddObserver(&observers[i]);
        std::thread second([&] { outcomes[1] = Drive(sessions[1], kStations[1]); });
        outcomes[0] = Drive(sessions[0], kStations[0]);
        second.join();

        // Neither session made the program's named done event.
        HANDLE probe = CreateEventW(nullptr, FALSE, FALSE, kReaderThreadDoneEvent);
        EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        CloseHandle(probe);
        for (int i = 0; i < 2; ++i) {
            const kvSSessionReading last = sessions[i].LastReading();
            EXPECT_EQ(last.stationId, kStations[i].stationId) << i;
            EXPECT_DOUBLE_EQ(last.frequency, kStations[i].kHz) << i;
        }
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kStations[i].port);
        EXPECT_TRUE(outcomes[i].opened);
        EXPECT_TRUE(outcomes[i].started);
        EXPECT_TRUE(outcomes[i].acknowledged);
        EXPECT_TRUE(outcomes[i].lockedAtStation);
        EXPECT_EQ(outcomes[i].identified, kStations[i].stationId);
        EXPECT_GT(observers[i].readings, 0);
        EXPECT_EQ(observers[i].lastRate, kStations[i].rate);
        EXPECT_EQ(observers[i].opened, 1);
        EXPECT_EQ(observers[i].closed, 1);  // at the session's end
    }
}

// The release (the last tune again, or automatic search before any) is
// acknowledged by the receiver; with the port closed it fails.
TEST(BeaconSession, ReleaseIsAcknowledgedWithOrWithoutAnEarlierTune) {
    TempPrefix prefix;
    const std::string sites = prefix.Path() + "/sites.csv";
    WriteFileText(sites, kStations[0].siteLine);
    SimProcess sim({"--port", kStations[0].port, "--sites", sites, "--seed", "7", "--search-seconds", "1"});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    kvCBeaconSession session(kvESessionObjects::None);
    DWORD error = 0;
    ASSERT_TRUE(session.Open(kStations[0].portName, nullptr, &error)) << error;
    ASSERT_TRUE(session.StartReader());
    EXPECT_TRUE(session.Release());
    kvSTuneRequest tune;
    tune.automatic = false;
    tune.frequency = kStations[0].kHz;
    tune.bitRate = kStations[0].rate;
    ASSERT_TRUE(session.Tune(tune));
    EXPECT_TRUE(session.Release());
    session.Close();
    EXPECT_FALSE(session.Release());  // nothing to release through
}

// The controller's own session is the one with the named objects.
TEST(BeaconSession, OnlyANamedSessionMakesTheReaderDoneEvent) {
    TempPrefix prefix;
    kvCBeaconSession named(kvESessionObjects::Named);
    HANDLE probe = CreateEventW(nullptr, FALSE, FALSE, kReaderThreadDoneEvent);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(probe);
}

}  // namespace
