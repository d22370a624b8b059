// The simulator's wire text: checksums and framing of what it sends, and the
// parsing of what clients send it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receiver/receiver_protocol.h"
#include "sim/line_assembler.h"
#include "tests/support/nmea_checksum.h"

namespace {

// One row of the framing test: sentence goes into FramedSentence, and framed is the exact wire
// text expected back, line end included.
struct FrameCase {
    const char* legend;
    const char* sentence;
    const char* framed;
};

// The checksum is the XOR of the characters between '$' and '*', written as two upper-case hex
// digits. In "$AA" the two equal letters cancel to 0, so that row needs the leading zero of "00".
// The '$' stays out of the sum, so "PCSI,ACK" gives 6C with or without it.
const FrameCase kFrameCases[] = {
    {"acknowledgement", "$PCSI,ACK", "$PCSI,ACK*6C\r\n"},
    {"status", "$CRMSS,27,18,313.0,100", "$CRMSS,27,18,313.0,100*4E\r\n"},
    {"status with channel field", "$CRMSS,32.1,43.2,312.5,100,1", "$CRMSS,32.1,43.2,312.5,100,1*5E\r\n"},
    {"full status", "$PCSI,CS0,BCN,3,313.0,A,100,LOCK,54,23,OK,1,491,V1.0,1",
     "$PCSI,CS0,BCN,3,313.0,A,100,LOCK,54,23,OK,1,491,V1.0,1*40\r\n"},
    {"checksum below 16 keeps two digits", "$AA", "$AA*00\r\n"},
    {"'$' is added when missing", "PCSI,ACK", "$PCSI,ACK*6C\r\n"},
};

TEST(SimNmeaText, FramesSentencesWithChecksumAndLineEnd) {
    for (const FrameCase& c : kFrameCases) {
        EXPECT_EQ(FramedSentence(c.sentence), c.framed) << c.legend;
        // Checks the expected text too, so a row with a mistyped checksum cannot pass as a framing
        // rule.
        EXPECT_TRUE(HasGoodChecksum(c.framed)) << c.legend;
    }
}

struct ChecksumCase {
    const char* legend;
    const char* line;
    bool valid;
};

// The body "PCSI,ACK" sums to 6C. Turning its K (4B) into X (58) moves the sum to 7F, so the old
// 6C no longer fits.
const ChecksumCase kChecksumCases[] = {
    {"right checksum", "$PCSI,ACK*6C", true},
    {"lower-case digits", "$PCSI,ACK*6c", true},
    {"with CR LF", "$PCSI,ACK*6C\r\n", true},
    {"wrong checksum", "$PCSI,ACK*6D", false},
    {"one digit", "$PCSI,ACK*6", false},
    {"not hex", "$PCSI,ACK*6G", false},
    {"no checksum", "$PCSI,ACK", false},
    {"no '$'", "PCSI,ACK*6C", false},
    {"body changed", "$PCSI,ACX*6C", false},
};

TEST(SimNmeaText, ChecksumIsCheckedOverTheBody) {
    for (const ChecksumCase& c : kChecksumCases) EXPECT_EQ(HasGoodChecksum(c.line), c.valid) << c.legend;
}

using Kind = kvECommandKind;

// One line sent by a client and what the parser must make of it. The fields after kind count for
// accepted tune commands only; in the other rows they are fillers.
struct CommandCase {
    const char* legend;
    const char* line;
    bool accepted;
    kvECommandKind kind;
    bool frequencyFixed;
    double frequencyKHz;
    bool rateFixed;
    int bitRate;
    int statusInterval;
};

// The tune fields are frequency, its mode, rate, its mode and status interval. Mode A goes with an
// empty value and gives fixed = false and 0; M needs a number. So "$GPMSK,298.5,M,,A,5" fixes
// 298.5 kHz, leaves the rate to the search and reports every 5 seconds. The interval runs from 0
// to 100, and a checksum may be left out but must be right when present.
const CommandCase kCommandCases[] = {
    {"automatic", "$GPMSK,,A,,A,1", true, Kind::kTune, false, 0.0, false, 0, 1},
    {"manual", "$GPMSK,313.0,M,100,M,1", true, Kind::kTune, true, 313.0, true, 100, 1},
    {"manual with leading blank", "$GPMSK, 99.5,M,200,M,0", true, Kind::kTune, true, 99.5, true, 200, 0},
    {"frequency fixed, rate searched", "$GPMSK,298.5,M,,A,5", true, Kind::kTune, true, 298.5, false, 0, 5},
    {"largest interval", "$GPMSK,,A,,A,100", true, Kind::kTune, false, 0.0, false, 0, 100},
    {"right checksum", "$GPMSK,,A,,A,1*5F", true, Kind::kTune, false, 0.0, false, 0, 1},
    {"noise in front of the '$'", "\x07zz$GPMSK,313.0,M,100,M,1", true, Kind::kTune, true, 313.0, true, 100, 1},
    {"full status on", "$PCSI,1", true, Kind::kFullStatusOn, false, 0.0, false, 0, 0},
    {"full status off", "$PCSI,1,0", true, Kind::kFullStatusOff, false, 0.0, false, 0, 0},
    {"interval above 100", "$GPMSK,,A,,A,101", false, Kind::kTune, false, 0.0, false, 0, 0},
    {"negative interval", "$GPMSK,,A,,A,-1", false, Kind::kTune, false, 0.0, false, 0, 0},
    {"no interval", "$GPMSK,,A,,A,", false, Kind::kTune, false, 0.0, false, 0, 0},
    {"too few fields", "$GPMSK,313.0,M,100,M", false, Kind::kTune, false, 0.0, false, 0, 0},
    {"too many fields", "$GPMSK,313.0,M,100,M,1,1", false, Kind::kTune, false, 0.0, false, 0, 0},
    {"manual without frequency", "$GPMSK,,M,100,M,1", false, Kind::kTune, false, 0.0, false, 0, 0},
    {"frequency a word", "$GPMSK,abc,M,100,M,1", false, Kind::kTune, false, 0.0, false, 0, 0},
    {"frequency infinite", "$GPMSK,inf,M,100,M,1", false, Kind::kTune, false, 0.0, false, 0, 0},
    {"unknown mode letter", "$GPMSK,313.0,X,100,M,1", false, Kind::kTune, false, 0.0, false, 0, 0},
    {"wrong checksum", "$GPMSK,,A,,A,1*5E", false, Kind::kTune, false, 0.0, false, 0, 0},
    {"other full-status switch", "$PCSI,2", false, Kind::kTune, false, 0.0, false, 0, 0},
    {"other sentence", "$GPGGA,1,2,3", false, Kind::kTune, false, 0.0, false, 0, 0},
    {"no '$'", "GPMSK,,A,,A,1", false, Kind::kTune, false, 0.0, false, 0, 0},
};

TEST(SimReceiverCommand, ParsesTheCommandsAndRefusesTheRest) {
    for (const CommandCase& c : kCommandCases) {
        kvSReceiverCommand command;
        // The command is new for each row, so no value from an earlier line can make a later one
        // pass.
        ASSERT_EQ(ParseReceiverCommand(BeaconReceiverProtocol(), c.line, command), c.accepted) << c.legend;
        if (!c.accepted) continue;
        EXPECT_EQ(command.kind, c.kind) << c.legend;
        // A full-status switch carries no tuning, so its other fields are not compared.
        if (c.kind != Kind::kTune) continue;
        EXPECT_EQ(command.frequencyFixed, c.frequencyFixed) << c.legend;
        EXPECT_DOUBLE_EQ(command.frequencyKHz, c.frequencyKHz) << c.legend;
        EXPECT_EQ(command.rateFixed, c.rateFixed) << c.legend;
        EXPECT_EQ(command.bitRate, c.bitRate) << c.legend;
        EXPECT_EQ(command.statusInterval, c.statusInterval) << c.legend;
    }
}

// Feeds all chunks to one assembler, so a line begun in one chunk can end in a later one. Each
// line is copied into a string of its own, and text still waiting for its line end is not in the
// result.
std::vector<std::string> Assemble(const std::vector<std::string>& chunks) {
    sim::LineAssembler assembler;
    std::vector<std::string> lines;
    for (const std::string& chunk : chunks)
        assembler.Feed(chunk.data(), chunk.size(), [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

TEST(SimLineAssembler, EndsLinesAtCrOrLfAcrossChunks) {
    // The CR ends "$PCSI,1", and the LF that opens the next chunk adds no empty line; neither does
    // the doubled LF. The last line ends at a CR alone.
    EXPECT_EQ(Assemble({"$PCSI", ",1\r", "\n$PCSI,1,0\n\n", "$GPMSK,,A,,A,1\r"}),
              (std::vector<std::string>{"$PCSI,1", "$PCSI,1,0", "$GPMSK,,A,,A,1"}));
}

TEST(SimLineAssembler, DropsAnOverlongLineUpToItsEnd) {
    const std::string noise(sim::LineAssembler::kMaxLine + 10, 'x');
    // The noise has no line end, so "$PCSI,1" joins it and is dropped with it. The CR LF ends the
    // dropping, and the next line comes through whole.
    EXPECT_EQ(Assemble({noise, "$PCSI,1\r\n", "$PCSI,1,0\r\n"}), (std::vector<std::string>{"$PCSI,1,0"}));
    // A line of exactly kMaxLine characters is still within the limit.
    const std::string longest(sim::LineAssembler::kMaxLine, 'y');
    EXPECT_EQ(Assemble({longest + "\n"}), (std::vector<std::string>{longest}));
}

}  // namespace
