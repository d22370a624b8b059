#pragma once
// A capture: every byte a receiver sent, with when it came, as text that
// survives being pasted into an e-mail or a bug report.
//
//   # ostrel capture 1
//   # date: 2026-12-25T08:40:00.120+00:00
//   # program: ostrel-ctl 0.9.0
//   # port: COM1:
//   t=0.412 $CRMSS,45,18,298.5,100*4E\r\n
//   t=1.411 \x8A\xFF$CRMSS,45,19,298.5,100*4F\r\n
//   # end: 30.000 time up
//
// The first line names the format and its version. Lines "# KEY: VALUE" at
// the top are the header; "# end: SECONDS REASON" says when and why the
// recording ended ("hung up" when the line did); any other line starting
// with '#' is a comment. Every other line is one read: "t=SECONDS" (since
// the recording began, a decimal point whatever the locale), one blank, and
// the bytes: printable ASCII as it is, "\r", "\n", "\\" and "\xHH" for the
// rest, and a blank at the end of a line as "\x20", since mailers drop
// trailing blanks. Empty lines and a CR at a line's end (a mailer's CRLF)
// are passed over. A long read is written as several lines with one time, so
// no line passes the 998 characters mail allows.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace capture {

inline constexpr char kFirstLine[] = "# ostrel capture 1";
inline constexpr char kHungUp[] = "hung up";

struct Read {
    double seconds = 0.0;
    std::string bytes;
};

struct Recording {
    std::vector<std::pair<std::string, std::string>> header;  // key, value, in file order
    std::vector<Read> reads;  // in time order
    bool ended = false;        // an "end" line was there
    double endSeconds = 0.0;
    std::string endReason;
};

// The first line and "# KEY: VALUE" lines for the pairs given.
std::string HeaderText(const std::vector<std::pair<std::string, std::string>>& header);
// One read as its lines, each ending in LF.
std::string ReadLines(double seconds, std::string_view bytes);
// "# end: 12.345 hung up\n"
std::string EndLine(double seconds, std::string_view reason);

// False, with the line and what is wrong with it, for a text that is not a
// capture. Reads whose times go backwards are refused.
bool Parse(std::string_view text, Recording& recording, std::string& error);

}  // namespace capture
