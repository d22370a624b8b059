// The debug log as a person reads it: a wall-clock time on every line, LF
// line ends whatever the format ended with.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "platform/kernel/debug_output.h"
#include "tests/support/temp_prefix.h"

namespace {

TEST(DebugOutput, EveryLineStartsWithTheTimeAndEndsWithLineFeedAlone) {
    TempPrefix prefix;
    const struct {
        const wchar_t* format;
        const char* logged;
    } cases[] = {
        {L"[DGPS] plain\n", "[DGPS] plain"},
        {L"[DGPS] LF CR\n\r", "[DGPS] LF CR"},
        {L"[DGPS] CR LF\r\n", "[DGPS] CR LF"},
        {L"[DGPS] no line end", "[DGPS] no line end"},
        {L"[MessageBox] : first\nsecond\n", "[MessageBox] : first second"},
    };
    // Everything is logged first and read back afterwards, so line n of the log belongs to case n.
    // A line feed inside the text becomes a space, which keeps one call to one line.
    for (const auto& c : cases) NKDbgPrintfW(c.format);
    {
        // The line logged while this object lives must not reach the file; the block ends its life
        // before the log is read.
        kvCQuietDebugOutput quiet;
        NKDbgPrintfW(L"[DGPS] held back\n");
    }
    const std::string raw = prefix.RawDebugLog();
    EXPECT_EQ(raw.find('\r'), std::string::npos) << raw;
    std::istringstream lines(raw);
    // Date, time to the millisecond and a numeric offset from UTC, then one space; the second
    // group is the text to compare.
    const std::regex stamped(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d) (.*))");
    for (const auto& c : cases) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << c.logged;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, stamped)) << line;
        EXPECT_EQ(match[2], c.logged);
    }
    std::string extra;
    EXPECT_FALSE(std::getline(lines, extra)) << "held back, yet written: " << extra;
    EXPECT_EQ(raw.back(), '\n');
}

}  // namespace
