// The capture format: what a receiver sent comes back byte for byte from the
// text, the text stays within what mail carries, and a file that is not a
// capture is refused with the line that is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receiver/capture_file.h"
#include "tests/support/decimal_comma_locale.h"

namespace {

// The counter is an int because a byte-sized one would wrap from 255 to 0 and never reach 256. The
// result begins with a zero byte, so it has to be handled as a std::string with a length and not
// as a C string.
std::string AllBytes() {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
    return bytes;
}

// Splits at line feeds and drops them, so "a\nb\n" gives "a" and "b". The text must end in a line
// feed, because the next start is the position of the one just found plus one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Every read as one capture, parsed again: the same bytes at the same time.
std::string RoundTrip(const std::string& bytes, std::string& text) {
    // All the bytes go in at one time, 12.5 s, behind a one-entry header. The text is left in the
    // caller's string so that its lines can be checked as well.
    text = capture::HeaderText({{"port", "COM1:"}}) + capture::ReadLines(12.5, bytes);
    capture::Recording recording;
    std::string error;
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(capture::Parse(text, recording, error)) << error << "\n" << text;
    std::string back;
    // One long burst may come back as several reads, since no line may pass 998 characters. Each
    // part must repeat the time of the whole, and the parts joined in order must give the original
    // bytes.
    for (const capture::Read& read : recording.reads) {
        EXPECT_DOUBLE_EQ(read.seconds, 12.5);
        back += read.bytes;
    }
    return back;
}

TEST(CaptureFile, BytesComeBackAsTheyWereAndEveryLineIsPlainShortText) {
    // The bytes are a std::string because AllBytes holds a zero byte, where a plain C string would
    // end. The last case is 4001 bytes, so it cannot fit on one line, and its long run of blanks
    // means that a line may be cut in the middle of blanks.
    const struct {
        const char* legend;
        std::string bytes;
    } cases[] = {
        {"a report and its line end", "$CRMSS,45,18,298.5,100*4E\r\n"},
        {"every byte there is", AllBytes()},
        {"backslashes and what looks like escapes", "\\x41\\r\\\\n\\"},
        {"a blank at the end, which mailers drop", "$GPTXT,A "},
        {"only blanks", "   "},
        {"a read of the line's noise, all escaped", std::string(256, '\xFF')},
        {"a burst longer than a mail line", std::string(2000, 'A') + " " + std::string(2000, ' ')},
    };
    for (const auto& test : cases) {
        std::string text;
        EXPECT_EQ(RoundTrip(test.bytes, text), test.bytes) << test.legend;
        for (const std::string& line : Lines(text)) {
            // 998 characters is the most a mail line may hold, its line end not counted.
            EXPECT_LE(line.size(), 998u) << test.legend;
            EXPECT_NE(line.back(), ' ') << test.legend << ": " << line;
            // Space to tilde is allowed. A byte such as 0xFF fails whether char is signed (it is
            // then negative, below 0x20) or unsigned (it is above 0x7F).
            for (const char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << test.legend << ": " << line;
        }
    }
}

TEST(CaptureFile, AWholeCaptureReadsBackWithItsHeaderAndEnd) {
    // The note and the blank line between the reads end in CR LF, as an editor may leave them.
    // Parse has to pass over both, and must not take the note for an end line although it too
    // begins with '#'.
    const std::string text = capture::HeaderText({{"date", "2026-12-25T08:40:00.120+00:00"}, {"port", "COM1:"}}) +
                             capture::ReadLines(0.412, "$CRMSS\r\n") + "# a note a person added\r\n\r\n" +
                             capture::ReadLines(1.5, "\x8A") + capture::EndLine(30, capture::kHungUp);
    capture::Recording recording;
    std::string error;
    ASSERT_TRUE(capture::Parse(text, recording, error)) << error;
    ASSERT_EQ(recording.header.size(), 2u);
    EXPECT_EQ(recording.header[1].first, "port");
    EXPECT_EQ(recording.header[1].second, "COM1:");
    ASSERT_EQ(recording.reads.size(), 2u);
    EXPECT_DOUBLE_EQ(recording.reads[0].seconds, 0.412);
    EXPECT_EQ(recording.reads[1].bytes, "\x8A");
    EXPECT_TRUE(recording.ended);
    EXPECT_DOUBLE_EQ(recording.endSeconds, 30.0);
    EXPECT_EQ(recording.endReason, capture::kHungUp);
}

TEST(CaptureFile, TimesKeepTheDecimalPointUnderADecimalCommaLocale) {
    // The locale object has to live until the end of the test. A reason that is not empty means
    // the locale could not be had, and the test is skipped instead of passing without having
    // tested anything.
    DecimalCommaLocale locale;
    if (!locale.Reason().empty()) GTEST_SKIP() << locale.Reason();
    EXPECT_EQ(capture::ReadLines(1.25, "A"), "t=1.250 A\n");
    EXPECT_EQ(capture::EndLine(2.5, "stopped"), "# end: 2.500 stopped\n");
    capture::Recording recording;
    std::string error;
    // The first line alone is header enough for Parse. The assertion is fatal because the next
    // line needs a read to look at.
    ASSERT_TRUE(capture::Parse(std::string(capture::kFirstLine) + "\nt=1.250 A\n", recording, error)) << error;
    EXPECT_DOUBLE_EQ(recording.reads.at(0).seconds, 1.25);
}

TEST(CaptureFile, WhatIsNoCaptureIsRefusedNamingTheLine) {
    const std::string first = std::string(capture::kFirstLine) + "\n";
    const struct {
        const char* legend;
        std::string text;
        const char* error;
    } cases[] = {
        {"an empty file", "", "line 1: not a capture"},
        {"another format", "time,station\n", "line 1: not a capture"},
        {"no time", first + "$CRMSS\n", "line 2: not 't=SECONDS BYTES'"},
        {"a time with a comma", first + "t=1,5 A\n", "line 2: not 't=SECONDS BYTES'"},
        {"a negative time", first + "t=-1 A\n", "line 2: not"},
        {"a time that is no number", first + "t=nan A\n", "line 2: not"},
        {"times going backwards", first + "t=2.000 A\nt=1.000 B\n", "line 3: t=1.000 is before the line above it"},
        {"an unknown escape", first + "t=1 \\q\n", "line 2: a '\\' that is not"},
        {"a cut-off hex escape", first + "t=1 \\x4\n", "line 2: a '\\'"},
        {"a backslash at the end", first + "t=1 A\\\n", "line 2: a '\\'"},
        {"a raw tab", first + "t=1 A\tB\n", "line 2: a raw byte 9"},
        {"a raw byte above ASCII", first + "t=1 \xC3\xA9\n", "line 2: a raw byte 195"},
        {"an end without its time", first + "# end: soon\n", "line 2: an end line"},
        {"a read after the end", first + "# end: 1.000 stopped\nt=2 A\n", "line 3: a read after the end line"},
    };
    for (const auto& test : cases) {
        capture::Recording recording;
        // A read put in beforehand shows whether a refusal touches the recording: it must still be
        // the only one afterwards.
        recording.reads.push_back({7.0, "kept"});
        std::string error;
        EXPECT_FALSE(capture::Parse(test.text, recording, error)) << test.legend;
        // The expected text may be just a part of the message, so a row can name the line and the
        // start of the reason without fixing the rest.
        EXPECT_NE(error.find(test.error), std::string::npos) << test.legend << ": " << error;
        // A refused file changes nothing the caller had.
        EXPECT_EQ(recording.reads.size(), 1u) << test.legend;
    }
}

}  // namespace
