// ostrel-sim as a client sees it: started in a private prefix, reached over
// its port link as a raw serial line.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/beacon_manager.h"  // kLockThreshold, the program's lock
#include "tests/support/nmea_checksum.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/sim/sim_client.h"

namespace {

using namespace std::chrono_literals;


// A station of the test's site file in the units that status sentences use: kHz where the file has
// Hz.
struct SiteLine {
    double kHz;
    int bitRate;
    int stationId;
};

// Region,Country,Name,rate,frequency in Hz,station id,second station id
const char kSiteFile[] =
    "Region A,Country B,Alpha Point,100,313000,491,492\r\n"
    "Region A,Country B,Bravo Head,200,298000,600,601\r\n"
    "Region C,Country D,Charlie Rock,100,296500,451,452\r\n";
// Must stay in step with kSiteFile. 313000 Hz becomes 313.0, and of a line's two station ids the
// first is the one reported, so Alpha Point is 491 and not 492.
const SiteLine kSites[] = {{313.0, 100, 491}, {298.0, 200, 600}, {296.5, 100, 451}};

// The readings of one "$CRMSS" sentence. All start at zero, which is also the frequency and rate a
// searching receiver reports.
struct SignalStatus {
    double strength = 0;
    double signalToNoise = 0;
    double kHz = 0;
    int bitRate = 0;
};

// Turns "$CRMSS,27,18,313.0,100*4E" into strength 27, SNR 18, 313.0 kHz and 100 bps. Reading the
// first two as doubles lets the same code take the decimals that --channel-field brings.
SignalStatus ParseSignalStatus(const std::string& sentence) {
    const std::vector<std::string> fields = FieldsOf(sentence);
    SignalStatus status;
    // A sentence cut short gives the all-zero status rather than a half-filled one. A fifth field
    // is no error and is ignored.
    if (fields.size() < 4) return status;
    status.strength = std::atof(fields[0].c_str());
    status.signalToNoise = std::atof(fields[1].c_str());
    status.kHz = std::atof(fields[2].c_str());
    status.bitRate = std::atoi(fields[3].c_str());
    return status;
}

// Finds the test station with exactly this frequency and rate, or null. Comparing doubles with ==
// works here because 313.0, 298.0 and 296.5 have exact binary forms. The pointer goes into kSites
// and stays valid for the whole run.
const SiteLine* SiteAt(double kHz, int bitRate) {
    for (const SiteLine& site : kSites)
        if (site.kHz == kHz && site.bitRate == bitRate) return &site;
    return nullptr;
}

// Gives each test a prefix and a site file of its own, since gtest builds a new fixture per test.
// Simulators and clients are locals of the test bodies, so they are gone before the prefix is.
class SimReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file has to exist before a simulator starts, because a missing one makes it exit.
        sites = prefix.Path() + "/sites.csv";
        WriteFileText(sites, kSiteFile);
    }

    // The port's link in the prefix: port 1, given to the simulator as "COM1:", is
    // dosdevices/com1.
    std::string PortLinkPath(int port = 1) const { return prefix.Path() + "/dosdevices/com" + std::to_string(port); }

    // Port COM1:, the test's sites and a fixed seed, then the case's own.
    std::vector<std::string> Arguments(std::initializer_list<std::string> extra) const {
        // The fixed seed makes the readings repeatable from run to run. Tests that must do without
        // one of these arguments build their own list instead.
        std::vector<std::string> arguments = {"--port", "COM1:", "--sites", sites, "--seed", "7"};
        arguments.insert(arguments.end(), extra);
        return arguments;
    }

    // Sends a command and waits for its acknowledgement.
    static void Tune(SimClient& client, const std::string& command) {
        // A failed ASSERT leaves only this helper, and the calling test goes on with the failure
        // recorded. Lines that arrive ahead of the acknowledgement are passed over, so status of
        // an earlier tuning is not read as the new one's.
        ASSERT_TRUE(client.Send(command));
        std::string ack;
        ASSERT_TRUE(client.WaitForSentence("$PCSI,ACK", ack)) << command;
    }

    // The next status sentence; fails the test when none comes.
    static SignalStatus NextStatus(SimClient& client, std::string* sentence = nullptr) {
        std::string text;
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(client.WaitForSentence("$CRMSS", text));
        EXPECT_TRUE(HasGoodChecksum(text)) << text;
        if (sentence) *sentence = text;
        return ParseSignalStatus(text);
    }

    // Status sentences until one shows a lock (within the time).
    static bool WaitForLock(SimClient& client, SignalStatus& status, std::chrono::seconds timeout = 15s) {
        // Checked between sentences only, so the last wait can end up to 5 seconds after it.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string text;
        while (std::chrono::steady_clock::now() < deadline) {
            // Five seconds without a status end the wait at once, whatever is left of the timeout.
            if (!client.WaitForSentence("$CRMSS", text, 5s)) return false;
            // The caller's status is overwritten by each reading, so after a false return it holds
            // the last one without a lock.
            status = ParseSignalStatus(text);
            if (status.signalToNoise >= kLockThreshold) return true;
        }
        return false;
    }

    // Asks for the full status and returns its fields after "$PCSI,CS0".
    static std::vector<std::string> FullStatus(SimClient& client) {
        // This switches the full status on for good: it keeps following each status until
        // "$PCSI,1,0" is sent. A test that asks a second time after a change has to withdraw it
        // first, or it may read an old sentence.
        EXPECT_TRUE(client.Send("$PCSI,1"));
        std::string text;
        EXPECT_TRUE(client.WaitForSentence("$PCSI,CS0", text, 5s));
        EXPECT_TRUE(HasGoodChecksum(text)) << text;
        std::vector<std::string> fields = FieldsOf(text);
        // Leaves 13 fields for a complete sentence. With
        // "BCN,3,313.0,A,100,LOCK,54,23,OK,1,491,V1.0,1" index 2 is the frequency, 4 the rate, 7
        // the SNR and 10 the station id.
        if (!fields.empty()) fields.erase(fields.begin());  // "CS0"
        return fields;
    }

    // Each simulator's port link and files are made under this directory.
    TempPrefix prefix;
    std::string sites;
};

TEST_F(SimReceiverTest, TuneCommandsAreAcknowledgedWithAValidChecksum) {
    SimProcess sim(Arguments({}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    ASSERT_TRUE(client.IsOpen());
    // Interval 0 keeps status sentences out of the way. The last command has a blank in front of
    // its frequency, which must be accepted as well.
    for (const char* command : {"$GPMSK,,A,,A,0", "$GPMSK,313.0,M,100,M,0", "$GPMSK, 99.5,M,200,M,0"}) {
        ASSERT_TRUE(client.Send(command));
        std::string ack;
        ASSERT_TRUE(client.WaitForSentence("$PCSI,ACK", ack)) << command;
        // Compared as a whole, so the checksum digits are checked along with the words.
        EXPECT_EQ(ack, "$PCSI,ACK*6C") << command;
    }
}

TEST_F(SimReceiverTest, StatusComesEveryIntervalAndNotAtIntervalZero) {
    SimProcess sim(Arguments({"--search-seconds", "0"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    Tune(client, "$GPMSK,,A,,A,1");
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    for (int i = 0; i < 3; ++i) {
        std::string sentence;
        NextStatus(client, &sentence);
        // Without --channel-field a status has four fields and no more.
        EXPECT_EQ(FieldsOf(sentence).size(), 4u) << sentence;
        arrivals.push_back(std::chrono::steady_clock::now());
    }
    // A loaded machine may delay a sentence, never bring the next one early
    // by much.
    EXPECT_GT(arrivals[2] - arrivals[0], 1500ms);

    Tune(client, "$GPMSK,,A,,A,0");
    // At the old interval of 1 second at least two status sentences would fall into this time.
    for (const std::string& line : client.LinesWithin(2500ms)) EXPECT_EQ(line.find("$CRMSS"), std::string::npos) << line;
}

TEST_F(SimReceiverTest, AutomaticSearchLocksOnAStationAndReportsItsId) {
    // The search must outlast the first status, which comes after one second, so that one reading
    // from before the lock can be checked.
    SimProcess sim(Arguments({"--search-seconds", "2.5"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    Tune(client, "$GPMSK,,A,,A,1");

    const SignalStatus searching = NextStatus(client);  // one second in: still searching
    EXPECT_LT(searching.signalToNoise, kLockThreshold);
    EXPECT_EQ(searching.kHz, 0.0);
    EXPECT_EQ(searching.bitRate, 0);

    SignalStatus locked;
    ASSERT_TRUE(WaitForLock(client, locked));
    // The test does not say which station wins. It takes frequency and rate from the reading,
    // finds the station they belong to, and then holds the full status against that station.
    const SiteLine* site = SiteAt(locked.kHz, locked.bitRate);
    ASSERT_NE(site, nullptr) << locked.kHz << " kHz " << locked.bitRate << " bps is none of the stations";

    const std::vector<std::string> fields = FullStatus(client);
    ASSERT_EQ(fields.size(), 13u);
    EXPECT_EQ(std::atof(fields[2].c_str()), site->kHz);
    EXPECT_EQ(std::atoi(fields[4].c_str()), site->bitRate);
    EXPECT_GE(std::atoi(fields[7].c_str()), kLockThreshold);
    EXPECT_EQ(std::atoi(fields[10].c_str()), site->stationId);
}

TEST_F(SimReceiverTest, WithoutASiteFileTheBundledCatalogueSends) {
    // Arguments() is not used because it would pass --sites.
    SimProcess sim({"--port", "COM1:", "--seed", "3", "--search-seconds", "0"});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    Tune(client, "$GPMSK,,A,,A,1");
    SignalStatus locked;
    ASSERT_TRUE(WaitForLock(client, locked));
    const std::vector<std::string> fields = FullStatus(client);
    ASSERT_EQ(fields.size(), 13u);
    // rate,frequency in Hz,station id as a catalogue line has them
    const std::string site = "," + std::to_string(locked.bitRate) + "," +
                             std::to_string(std::lround(locked.kHz * 1000)) + "," + fields[10] + ",";
    // The commas at both ends make whole fields match: 313.0 kHz at 100 bps from station 491 would
    // be looked for as ",100,313000,491,". Rounding matters because a product such as 298.2 * 1000
    // need not come out as a whole number in binary.
    EXPECT_NE(ReadFileText(OSTREL_SOURCE_DIR "/data/DGPSSites.csv").find(site), std::string::npos) << site;
}

// A manual tune command, the frequency and rate that status must then show, and the station
// expected in the full status.
struct ManualCase {
    const char* legend;
    const char* command;
    double kHz;
    int bitRate;
    int lockedStationId;  // 0: must not lock
};

// In the second row 298.2 is 0.2 kHz from Bravo Head at 298.0, near enough to lock. The status
// still shows the commanded 298.2, not the station's own frequency. The last row has the right
// frequency but the wrong rate, and so must not lock.
const ManualCase kManualCases[] = {
    {"a station's frequency and rate", "$GPMSK,313.0,M,100,M,1", 313.0, 100, 491},
    {"within 0.25 kHz of a station", "$GPMSK,298.2,M,200,M,1", 298.2, 200, 600},
    {"a frequency no station uses", "$GPMSK,305.0,M,100,M,1", 305.0, 100, 0},
    {"a station's frequency at another rate", "$GPMSK,313.0,M,200,M,1", 313.0, 200, 0},
};

TEST_F(SimReceiverTest, ManualTuneLocksOnlyWhereAStationSends) {
    SimProcess sim(Arguments({"--search-seconds", "1"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    // One simulator and one client serve all rows, so each row starts from the tuning the one
    // before it left.
    for (const ManualCase& c : kManualCases) {
        SCOPED_TRACE(c.legend);
        Tune(client, c.command);
        if (c.lockedStationId != 0) {
            SignalStatus locked;
            ASSERT_TRUE(WaitForLock(client, locked));
            EXPECT_EQ(locked.kHz, c.kHz);
            EXPECT_EQ(locked.bitRate, c.bitRate);
        } else {
            // Well past the settling time and still no lock.
            for (int i = 0; i < 3; ++i) {
                const SignalStatus status = NextStatus(client);
                // Frequency and rate follow the command even without a lock; only the SNR tells
                // the two apart.
                EXPECT_LT(status.signalToNoise, kLockThreshold);
                EXPECT_EQ(status.kHz, c.kHz);
                EXPECT_EQ(status.bitRate, c.bitRate);
            }
        }
        const std::vector<std::string> fields = FullStatus(client);
        ASSERT_EQ(fields.size(), 13u);
        // Without a lock the station id field reads 0, which is why 0 can stand for "must not
        // lock" in the table.
        EXPECT_EQ(std::atoi(fields[10].c_str()), c.lockedStationId);
        // Without this the full status would go on into the next row, and FullStatus could return
        // a sentence queued before its own request.
        ASSERT_TRUE(client.Send("$PCSI,1,0"));
    }
}

TEST_F(SimReceiverTest, FullStatusFollowsEachStatusUntilWithdrawn) {
    SimProcess sim(Arguments({"--search-seconds", "0"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    Tune(client, "$GPMSK,313.0,M,100,M,1");
    // Returns right behind a full status, so what follows should be pairs of one status and one
    // full status.
    ASSERT_EQ(FullStatus(client).size(), 13u);
    for (int i = 0; i < 2; ++i) {
        NextStatus(client);
        std::string line;
        // Reads the very next line instead of waiting for a match, so that anything between the
        // two sentences fails the test.
        ASSERT_EQ(client.ReadLine(line, 5s), SimClient::Read::Line);
        EXPECT_EQ(line.rfind("$PCSI,CS0,", 0), 0u) << line;
    }

    ASSERT_TRUE(client.Send("$PCSI,1,0"));
    Tune(client, "$GPMSK,313.0,M,100,M,1");  // everything after its ack comes after the withdrawal
    std::vector<std::string> between;
    std::string status;
    ASSERT_TRUE(client.WaitForSentence("$CRMSS", status, 10s, &between));
    // A full status comes right behind its status, so one that had not been withdrawn would show
    // up in this second wait.
    ASSERT_TRUE(client.WaitForSentence("$CRMSS", status, 10s, &between));
    for (const std::string& line : between) EXPECT_EQ(line.find("$PCSI,CS0"), std::string::npos) << line;
}

TEST_F(SimReceiverTest, ChannelFieldGivesDecimalsAndAFifthField) {
    // Expects the form "$CRMSS,32.1,43.2,312.5,100,1": decimals in strength and SNR, and the
    // channel as the last field.
    SimProcess sim(Arguments({"--channel-field", "--search-seconds", "0"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    Tune(client, "$GPMSK,,A,,A,1");
    std::string sentence;
    NextStatus(client, &sentence);
    const std::vector<std::string> fields = FieldsOf(sentence);
    // ASSERT, because the lines below index up to the fifth field.
    ASSERT_EQ(fields.size(), 5u) << sentence;
    EXPECT_NE(fields[0].find('.'), std::string::npos) << sentence;
    EXPECT_NE(fields[1].find('.'), std::string::npos) << sentence;
    EXPECT_EQ(fields[4], "1") << sentence;
}

TEST_F(SimReceiverTest, SilentReceiverSendsNothing) {
    SimProcess sim(Arguments({"--silent", "--search-seconds", "0"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    // Sent without Tune, which would fail for want of an acknowledgement. The two commands ask for
    // an acknowledgement, a status each second and a full status, and none of them may arrive.
    ASSERT_TRUE(client.Send("$GPMSK,,A,,A,1"));
    ASSERT_TRUE(client.Send("$PCSI,1"));
    EXPECT_TRUE(client.LinesWithin(3s).empty());
}

TEST_F(SimReceiverTest, DroppedAcknowledgementStillTunes) {
    SimProcess sim(Arguments({"--drop-acks"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    // No test station uses 305.0 kHz at 50 bps, so these values can reach the status only through
    // the command itself.
    ASSERT_TRUE(client.Send("$GPMSK,305.0,M,50,M,1"));
    std::vector<std::string> before;
    std::string sentence;
    // Keeps the lines ahead of the first status, where an acknowledgement would have been.
    ASSERT_TRUE(client.WaitForSentence("$CRMSS", sentence, 10s, &before));
    const SignalStatus status = ParseSignalStatus(sentence);
    EXPECT_EQ(status.kHz, 305.0);
    EXPECT_EQ(status.bitRate, 50);
    for (const std::string& line : before) EXPECT_EQ(line.find("$PCSI,ACK"), std::string::npos) << line;
}

// A line looped back: the command returns as it went, nothing answers it.
TEST_F(SimReceiverTest, EchoSendsCommandsBackAndObeysNone) {
    SimProcess sim(Arguments({"--echo"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    ASSERT_TRUE(client.Send("$GPMSK,305.0,M,50,M,1"));
    std::vector<std::string> before;
    std::string sentence;
    ASSERT_TRUE(client.WaitForSentence("$GPMSK", sentence, 10s, &before));
    // The command went out without a checksum and must come back without one: an echo is not
    // framed anew.
    EXPECT_EQ(sentence, "$GPMSK,305.0,M,50,M,1");
    for (const std::string& line : client.LinesWithin(1500ms))
        EXPECT_EQ(line.find("$PCSI,ACK"), std::string::npos) << line;
}

TEST_F(SimReceiverTest, GarbageBetweenSentencesLeavesThemWhole) {
    SimProcess sim(Arguments({"--garbage", "--search-seconds", "0"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    // Not sent through Tune, which would swallow the acknowledgement and any noise in front of it,
    // and both are counted below.
    ASSERT_TRUE(client.Send("$GPMSK,313.0,M,100,M,1"));
    // Raw lines, so noise shows: lines of its own or bytes in front of a '$'.
    int acks = 0, statuses = 0;
    bool noise = false;
    std::string line;
    // Ends at the third status, or when no line comes for 10 seconds; the counts after the loop
    // then show what was missing.
    while (statuses < 3 && client.ReadLine(line, 10s) == SimClient::Read::Line) {
        // The last '$' is taken, since noise in front of a sentence may hold a '$' too.
        const std::size_t dollar = line.rfind('$');
        // A line without any '$' gives npos, which is not 0 either, so both forms of noise are
        // noticed here.
        noise = noise || dollar != 0;
        if (dollar == std::string::npos) continue;
        const std::string sentence = line.substr(dollar);
        EXPECT_TRUE(HasGoodChecksum(sentence)) << sentence;
        if (sentence.rfind("$PCSI,ACK", 0) == 0) ++acks;
        if (sentence.rfind("$CRMSS,", 0) == 0) {
            ++statuses;
            EXPECT_EQ(ParseSignalStatus(sentence).kHz, 313.0) << sentence;
        }
    }
    EXPECT_EQ(acks, 1);
    EXPECT_EQ(statuses, 3);
    EXPECT_TRUE(noise);
}

TEST_F(SimReceiverTest, SilentAfterStopsSendingButStillReadsCommands) {
    // Two seconds leave room for the acknowledgement and the first status at one second, which
    // show that the receiver did send before it fell silent.
    SimProcess sim(Arguments({"--silent-after", "2", "--search-seconds", "0"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    Tune(client, "$GPMSK,313.0,M,100,M,1");
    NextStatus(client);
    // Whatever was on its way at two seconds, then nothing at all.
    client.LinesWithin(2500ms);
    // A receiver that still sent would answer this at once and follow with status, so an empty
    // line means more here than a mere pause.
    ASSERT_TRUE(client.Send("$GPMSK,313.0,M,100,M,1"));
    EXPECT_TRUE(client.LinesWithin(2500ms).empty());
}

TEST_F(SimReceiverTest, WrongChecksumsFollowEachStatusWithACorruptCopy) {
    SimProcess sim(Arguments({"--wrong-checksums", "--search-seconds", "0"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    Tune(client, "$GPMSK,313.0,M,100,M,1");
    for (int report = 0; report < 3; ++report) {
        std::string good, corrupt;
        // Status sentences are taken in pairs, the true one first. A single extra or lost sentence
        // would swap the roles and fail the checksum checks.
        ASSERT_TRUE(client.WaitForSentence("$CRMSS", good));
        ASSERT_TRUE(client.WaitForSentence("$CRMSS", corrupt));
        EXPECT_TRUE(HasGoodChecksum(good)) << good;
        EXPECT_FALSE(HasGoodChecksum(corrupt)) << corrupt;
        // The copy keeps the tuned frequency and rate but claims 88 for strength and SNR, so a
        // reader that skips the checksum would show a plainly wrong level. The match ends at the
        // '*' and leaves the digits open.
        EXPECT_EQ(corrupt.rfind("$CRMSS,88,88,313.0,100*", 0), 0u) << corrupt;
    }
}

TEST_F(SimReceiverTest, NoiseTakesTheLineAtItsRateThenSentencesReturn) {
    SimProcess sim(Arguments({"--noise-after", "1", "--noise-seconds", "3", "--search-seconds", "0"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    Tune(client, "$GPMSK,313.0,M,100,M,1");
    // Noise is to start at 1 second and last 3, so this wait ends well inside it and leaves over a
    // second of noise after the sample is taken.
    std::this_thread::sleep_for(1500ms);
    client.RawWithin(100ms);  // what piled up meanwhile
    // In the middle of the noise: bytes at about 480 a second.
    const std::string noise = client.RawWithin(1000ms);
    // The limits lie far apart around 480 because a loaded machine moves bytes into or out of the
    // measured second.
    EXPECT_GT(noise.size(), 300u);
    EXPECT_LT(noise.size(), 700u);
    std::string status;
    // The wait skips the rest of the noise; 10 seconds cover its end and the next interval.
    EXPECT_TRUE(client.WaitForSentence("$CRMSS", status, 10s)) << "sentences come back after the noise";
    EXPECT_TRUE(HasGoodChecksum(status)) << status;
}

TEST_F(SimReceiverTest, BurstIsOneHundredThousandBytesWithoutALineEnd) {
    SimProcess sim(Arguments({"--burst-after", "1", "--search-seconds", "0"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    Tune(client, "$GPMSK,313.0,M,100,M,1");
    std::string line;
    std::size_t longest = 0;
    // The burst has no line end of its own, so it comes out as part of one very long line. Eight
    // lines are enough to get past the sentences around it, and the loop also ends when nothing
    // arrives for 10 seconds.
    for (int lines = 0; lines < 8 && client.ReadLine(line, 10s) == SimClient::Read::Line; ++lines)
        longest = std::max(longest, line.size());
    EXPECT_GE(longest, 100000u) << "the burst ends the line it joins, not one of its own";
}

TEST_F(SimReceiverTest, StatusLogTellsWhenEachStatusWasWrittenAndCountStrengthCounts) {
    const std::string log = prefix.Path() + "/status.log";
    SimProcess sim(Arguments({"--status-log", log, "--count-strength", "--fill-line", "--search-seconds", "0"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    // The log's times are held against this process's steady clock. That works between two
    // processes because on Linux this clock counts from the same point for all of them.
    const double before = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    Tune(client, "$GPMSK,313.0,M,100,M,1");
    std::vector<double> strengths;
    while (strengths.size() < 3) strengths.push_back(NextStatus(client).strength);
    // The strength goes up by one with each status, so a step of exactly 1 also shows that no
    // sentence was lost between two readings.
    EXPECT_EQ(strengths[1], strengths[0] + 1);
    EXPECT_EQ(strengths[2], strengths[1] + 1);
    const double after = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::FILE* file = std::fopen(log.c_str(), "r");
    ASSERT_NE(file, nullptr);
    double seconds = 0;
    char text[128];
    int entries = 0;
    // Each entry is a time and a sentence without blanks. The width 127 leaves room in text for
    // the closing null, and the loop stops at the end of the file or at the first entry of another
    // form.
    while (std::fscanf(file, "%lf %127s", &seconds, text) == 2) {
        ++entries;
        EXPECT_GT(seconds, before);
        EXPECT_LT(seconds, after);
        EXPECT_EQ(std::string(text).rfind("$CRMSS,", 0), 0u) << text;
    }
    std::fclose(file);
    // At least the three that were read; the simulator may have written another one since.
    EXPECT_GE(entries, 3);
}

TEST_F(SimReceiverTest, DisconnectHangsUpTheClientAndEnds) {
    SimProcess sim(Arguments({"--disconnect-after", "1"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    ASSERT_TRUE(client.IsOpen());
    std::string line;
    // No command was sent, so the receiver has nothing to say and the first thing to read is the
    // hang-up.
    EXPECT_EQ(client.ReadLine(line, 15s), SimClient::Read::HungUp);
    ASSERT_TRUE(sim.WaitForExit(10s));
    EXPECT_EQ(sim.ExitCode(), 0);
    // symlink_status looks at the link itself. Plain exists() would follow it and report false for
    // a link left behind with its pty gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(PortLinkPath())));
}

TEST_F(SimReceiverTest, ClientMayCloseAndReopenThePort) {
    SimProcess sim(Arguments({}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    {
        // The inner scope closes this client before the second one opens the port; the second
        // command then shows that the simulator outlived the hang-up.
        SimClient first(PortLinkPath());
        Tune(first, "$GPMSK,,A,,A,0");
    }
    SimClient second(PortLinkPath());
    Tune(second, "$GPMSK,313.0,M,100,M,0");
}

// A pty keeps TIOCEXCL set after its client closes (the simulator holds
// the line open), which would lock out every later open by a normal user.
// Root may open regardless, so the flag is read rather than tripped over.
TEST_F(SimReceiverTest, ExclusiveOpenEndsWithTheLastClient) {
    SimProcess sim(Arguments({}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    // Opens the port anew for each look, reads the flag and closes it again: 1 means exclusive, 0
    // means free.
    auto exclusiveNow = [&] {
        const int fd = ::open(PortLinkPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        // Keeps -1 when the port cannot be opened or asked, so a failure is never taken for a
        // cleared flag.
        int exclusive = -1;
        ::ioctl(fd, TIOCGEXCL, &exclusive);
        ::close(fd);
        return exclusive;
    };
    {
        SimClient holder(PortLinkPath());
        ASSERT_TRUE(holder.SetExclusive());
        Tune(holder, "$GPMSK,,A,,A,0");
        EXPECT_EQ(exclusiveNow(), 1);
    }
    // Polled, because the flag is cleared some time after the holder's close and not within it.
    EXPECT_TRUE(WaitUntil([&] { return exclusiveNow() == 0; }));
}

TEST_F(SimReceiverTest, StaleLinkIsReplacedAndTheLinkRemovedOnSigterm) {
    {
        SimProcess killed(Arguments({}));
        ASSERT_TRUE(killed.Started()) << killed.Error();
        // A killed simulator gets no chance to clean up, which is what leaves the stale link for
        // the next one.
        killed.Kill();
    }
    ASSERT_TRUE(std::filesystem::is_symlink(PortLinkPath()));  // left behind

    SimProcess sim(Arguments({}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    // The link must lead to the new simulator's pty; that it merely exists would also be true of
    // the old one.
    EXPECT_EQ(std::filesystem::read_symlink(PortLinkPath()).string(), sim.PtyPath());
    SimClient client(PortLinkPath());
    Tune(client, "$GPMSK,,A,,A,0");
    client.Close();
    EXPECT_TRUE(sim.Stop());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(PortLinkPath())));
}

TEST_F(SimReceiverTest, StopsWhenTheReaderOfItsOutputIsGone) {
    SimProcess sim(Arguments({}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    // With nobody left to read its output the simulator is to end by itself, in good order: exit
    // code 0 and its link removed.
    sim.AbandonOutput();
    ASSERT_TRUE(sim.WaitForExit(10s));
    EXPECT_EQ(sim.ExitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(PortLinkPath())));
}

TEST_F(SimReceiverTest, LinkPathIsMadeAndRemoved) {
    const std::string link = prefix.Path() + "/receiver";
    // --link takes any path in place of a port name, so Arguments() with its --port is not used.
    SimProcess sim({"--link", link, "--sites", sites});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), sim.PtyPath());
    EXPECT_TRUE(sim.Stop());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST_F(SimReceiverTest, RefusesToReplaceWhatIsNotALink) {
    const std::string file = prefix.Path() + "/not-a-link";
    WriteFileText(file, "keep me");
    SimProcess sim({"--link", file, "--sites", sites});
    EXPECT_FALSE(sim.Started());
    // Exit code 1 stands for a start that failed; a bad command line gives 2.
    EXPECT_EQ(sim.ExitCode(), 1);
    // The refusal must come before anything is touched, so the file still has its old text.
    EXPECT_EQ(ReadFileText(file), "keep me");
}

TEST_F(SimReceiverTest, MissingSiteFileIsAnError) {
    SimProcess sim({"--port", "COM1:", "--sites", prefix.Path() + "/no-such.csv"});
    EXPECT_FALSE(sim.Started());
    EXPECT_EQ(sim.ExitCode(), 1);
    // A failed start must not leave a port link behind.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(PortLinkPath())));
}

TEST_F(SimReceiverTest, SameSeedRepeatsTheReadings) {
    // Starts a simulator that differs from its twin in the port only; seed and stations are the
    // same.
    auto start = [&](int port) {
        return std::make_unique<SimProcess>(std::vector<std::string>{
            "--port", "COM" + std::to_string(port) + ":", "--sites", sites, "--seed", "11", "--search-seconds", "0"});
    };
    const auto first = start(1), second = start(2);
    ASSERT_TRUE(first->Started()) << first->Error();
    ASSERT_TRUE(second->Started()) << second->Error();
    SimClient firstClient(PortLinkPath(1)), secondClient(PortLinkPath(2));
    Tune(firstClient, "$GPMSK,,A,,A,1");
    Tune(secondClient, "$GPMSK,,A,,A,1");
    for (int i = 0; i < 3; ++i) {
        std::string firstSentence, secondSentence;
        NextStatus(firstClient, &firstSentence);
        NextStatus(secondClient, &secondSentence);
        // Compared by position and not by time, so it does not matter that the second receiver was
        // tuned a little later. Whole sentences must agree, down to the checksum.
        EXPECT_EQ(firstSentence, secondSentence);
    }
}

TEST_F(SimReceiverTest, ChosenStationIsLockedAndASearchMovesOnWithoutLosingTheLock) {
    // Bravo Head (600), then Charlie Rock (451), whatever their levels.
    SimProcess sim(Arguments({"--search-seconds", "0", "--station", "600", "--switch-to", "451", "--switch-after",
                              "2"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(PortLinkPath());
    Tune(client, "$GPMSK,,A,,A,1");
    SignalStatus locked;
    ASSERT_TRUE(WaitForLock(client, locked));
    EXPECT_EQ(locked.kHz, 298.0);
    EXPECT_EQ(locked.bitRate, 200);
    std::vector<std::string> fields = FullStatus(client);
    ASSERT_EQ(fields.size(), 13u);
    EXPECT_EQ(fields[10], "600");
    // Needed before the second FullStatus below, which could otherwise pick up a queued sentence
    // that still names 600.
    ASSERT_TRUE(client.Send("$PCSI,1,0"));

    SignalStatus status;
    // The status starts at 0 kHz, so at least one reading is taken. Ten readings at one a second
    // are ample for a move due after 2 seconds.
    for (int reading = 0; reading < 10 && status.kHz != 296.5; ++reading) {
        status = NextStatus(client);
        // Holds for each reading on the way, the first one at the new station included.
        EXPECT_GE(status.signalToNoise, kLockThreshold) << "the lock holds through the move";
    }
    EXPECT_EQ(status.kHz, 296.5);
    EXPECT_EQ(status.bitRate, 100);
    fields = FullStatus(client);
    ASSERT_EQ(fields.size(), 13u);
    EXPECT_EQ(fields[10], "451");
}

TEST_F(SimReceiverTest, CommandPortCarriesWhatTheReceiverIsSent) {
    SimProcess sim(Arguments({"--search-seconds", "0", "--command-port", "COM2:"}));
    ASSERT_TRUE(sim.Started()) << sim.Error();
    // The receiver sends on COM1: and takes its commands on COM2:, so replies are read from a
    // different client than the one that asks.
    SimClient sent(PortLinkPath(1));
    SimClient commands(PortLinkPath(2));
    ASSERT_TRUE(sent.IsOpen() && commands.IsOpen());
    // A command on the first line is not one: nothing answers it.
    ASSERT_TRUE(sent.Send("$GPMSK,,A,,A,1"));
    for (const std::string& line : sent.LinesWithin(1500ms)) EXPECT_EQ(line.find("$PCSI,ACK"), std::string::npos);
    // The same text as before, now on the command port, so only the port can make the difference.
    ASSERT_TRUE(commands.Send("$GPMSK,,A,,A,1"));
    std::string ack;
    EXPECT_TRUE(sent.WaitForSentence("$PCSI,ACK", ack));
    SignalStatus locked;
    EXPECT_TRUE(WaitForLock(sent, locked));
    EXPECT_TRUE(commands.LinesWithin(500ms).empty()) << "the receiver sends on the first line only";
}

// The command line as a user meets it.
std::string RunForOutput(const std::string& arguments, int& exitCode) {
    // The program's path is quoted for the shell, but the arguments are not, so "--port COM0:"
    // arrives as two words. Error output is thrown away and only standard output is returned.
    const std::string command = std::string("'") + OSTREL_SIM_PATH + "' " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    // Appends by count until a read gives 0, so output of any length is collected whole.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code; -1 stands for a program that did not end by
    // exiting.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

TEST(SimCommandLine, HelpListsEveryOptionAndUnknownOptionsFail) {
    int exitCode = -1;
    const std::string help = RunForOutput("--help", exitCode);
    EXPECT_EQ(exitCode, 0);
    for (const char* option : {"--port", "--link", "--sites", "--seed", "--search-seconds", "--channel-field",
                               "--silent", "--garbage", "--drop-acks", "--echo", "--disconnect-after", "--silent-after",
                               "--wrong-checksums", "--noise-after", "--noise-seconds", "--burst-after",
                               "--fill-line", "--count-strength", "--status-log", "--station", "--switch-to",
                               "--switch-after", "--command-port", "--position", "--off", "--command-log", "--help"})
        EXPECT_NE(help.find(option), std::string::npos) << option;

    // Each entry is a mistake in the command line itself: an unknown option, a missing or empty
    // value, or one that is malformed or out of range. Station 0 and 65536 lie on either side of a
    // 16-bit id, and a latitude of 91 is past the pole.
    for (const char* bad : {"--bogus", "--port COM0:", "--search-seconds soon", "--seed", "--station 0",
                            "--station 65536", "--switch-to x", "--command-port COM10:", "--position 91,0",
                            "--position 53.55", "--off 0", "--off 762@", "--off x@298.5", "--command-log="}) {
        // Nothing may go to standard output, so a script that reads it gets no error text in place
        // of data.
        EXPECT_EQ(RunForOutput(bad, exitCode), "") << bad;
        EXPECT_EQ(exitCode, 2) << bad;
    }
}

}  // namespace
