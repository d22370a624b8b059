// ostrel-sim standing at a place: what its own search locks on there, and
// the command log of what a client sent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/beacon_manager.h"  // kLockThreshold
#include "tests/support/sim_process.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/sim/sim_client.h"

namespace {

using namespace std::chrono_literals;

// The highest SNR of the status sentences within the time, and the last status.
int HighestSnr(SimClient& client, std::chrono::milliseconds within, std::string& last) {
    // Stays -1 when no status sentence arrives at all; last then keeps what the caller had in it.
    int highest = -1;
    const auto deadline = std::chrono::steady_clock::now() + within;
    // The time is looked at between sentences only, so a wait begun just before the deadline may
    // run up to 3 seconds past it.
    while (std::chrono::steady_clock::now() < deadline) {
        std::string sentence;
        if (!client.WaitForSentence("$CRMSS", sentence, 3s)) break;
        last = sentence;
        // Field 1 is the SNR, counted after the sentence name: in "$CRMSS,27,18,313.0,100" it is
        // 18.
        highest = std::max(highest, std::atoi(FieldsOf(sentence)[1].c_str()));
    }
    return highest;
}

// A place given as "latitude,longitude" in degrees and the station expected there.
struct PlaceCase {
    const char* legend;
    const char* position;
    int stationId;  // the one its search locks on; 0: none is heard
};

TEST(SimPosition, SearchLocksTheStrongestStationHeardThereOrNone) {
    const PlaceCase cases[] = {
        {"Hamburg: Zeven, 57 km away", "53.55,9.99", 763},
        {"off Helgoland: Helgoland itself", "54.18,7.88", 762},
        {"the middle of the Pacific: nothing within reach", "0,-150", 0},
    };
    for (const PlaceCase& place : cases) {
        TempPrefix prefix;
        // The search takes half a second and status comes every second, so the 2.5 seconds of
        // listening below include readings from after the search.
        SimProcess sim({"--port", "COM1:", "--seed", "7", "--search-seconds", "0.5", "--position", place.position});
        ASSERT_TRUE(sim.Started()) << sim.Error();
        SimClient client(prefix.Path() + "/dosdevices/com1");
        ASSERT_TRUE(client.Send("$GPMSK,,A,,A,1"));
        std::string sentence;
        ASSERT_TRUE(client.WaitForSentence("$PCSI,ACK", sentence)) << place.legend;
        const int highest = HighestSnr(client, 2500ms, sentence);
        // Where nothing is heard the SNR must stay under the lock in every reading, and there is
        // no station number to ask for.
        if (place.stationId == 0) {
            EXPECT_LT(highest, kLockThreshold) << place.legend;
            continue;
        }
        ASSERT_GE(highest, kLockThreshold) << place.legend;
        ASSERT_TRUE(client.Send("$PCSI,1"));
        ASSERT_TRUE(client.WaitForSentence("$PCSI,CS0", sentence, 5s)) << place.legend;
        // "CS0" itself is field 0 here, which puts the station id at 11. In
        // "$PCSI,CS0,BCN,3,313.0,A,100,LOCK,54,23,OK,1,491,V1.0,1" that is 491.
        EXPECT_EQ(std::atoi(FieldsOf(sentence)[11].c_str()), place.stationId) << place.legend << ": " << sentence;
    }
}

TEST(SimPosition, CommandLogHasEveryCommandLineInOrderWithItsTime) {
    TempPrefix prefix;
    const std::string log = prefix.Path() + "/commands.log";
    SimProcess sim({"--port", "COM1:", "--seed", "7", "--command-log", log});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    SimClient client(prefix.Path() + "/dosdevices/com1");
    // The third line is no command at all and holds a control character. It must still be logged,
    // with the byte written out as the four characters \x01.
    const std::vector<std::string> sent = {"$GPMSK,298.5,M,100,M,1", "$PCSI,1", "not a \x01 command", "$PCSI,1,0"};
    for (const std::string& line : sent) ASSERT_TRUE(client.Send(line));
    std::string ack;
    // Only the two tune commands are acknowledged, the first line and this one, so the second
    // acknowledgement belongs to the last line sent.
    ASSERT_TRUE(client.Send("$GPMSK,,A,,A,0"));
    // Written before the acknowledgement goes out: by the second one all five are logged.
    ASSERT_TRUE(client.WaitForSentence("$PCSI,ACK", ack));
    ASSERT_TRUE(client.WaitForSentence("$PCSI,ACK", ack));
    std::istringstream lines(ReadFileText(log));
    const std::vector<std::string> expected = {"$GPMSK,298.5,M,100,M,1", "$PCSI,1", "not a \\x01 command",
                                               "$PCSI,1,0", "$GPMSK,,A,,A,0"};
    double before = 0.0;
    for (const std::string& want : expected) {
        double seconds = 0.0;
        std::string text;
        ASSERT_TRUE(lines >> seconds) << want;
        // Takes the one separator between time and text, which reading the number leaves in the
        // stream; otherwise each text would begin with it.
        lines.get();
        std::getline(lines, text);
        EXPECT_EQ(text, want);
        // Equal times are allowed, since two lines can be logged within one step of the clock or
        // of the printed digits.
        EXPECT_GE(seconds, before) << want;
        before = seconds;
    }
}

}  // namespace
