/*
 * Writes and reads captures as text: a fixed first line, "# key: value" header lines, one or more
 * "t=SECONDS BYTES" lines for each read, and an end line with the reason. HeaderText, ReadLines
 * and EndLine each return finished lines, to be put one after another in that order. Parse takes
 * the whole text back and hands it line by line to ParseLine, which fills a Recording. A long read
 * is split over several lines and comes back as several reads with the same time.
 */
#include "receiver/capture_file.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace capture {

namespace {

// Well under mail's 998, with room for "t=" and the time.
constexpr std::size_t kMostEscapedPerLine = 900;
// Over 30 years: a time beyond that is no capture's.
constexpr double kMostSeconds = 1e9;
constexpr char kEndKey[] = "end";

// to_chars ignores the locale, so the decimal point is a '.' everywhere; 12.3456 becomes "12.346".
std::string Seconds(double seconds) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 3);
    return std::string(text, result.ptr);
}

// One byte becomes at most four characters, which the line lengths in ReadLines count on. The
// backslash is tested before the printable range, since it lies inside it and would otherwise go
// out unescaped.
void AppendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (byte == '\\') {
        out += "\\\\";
    } else if (byte == '\r') {
        out += "\\r";
    } else if (byte == '\n') {
        out += "\\n";
    } else if (byte >= 0x20 && byte < 0x7F) {
        out += static_cast<char>(byte);
    } else {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
}

bool ParseSeconds(std::string_view text, double& seconds) {
    // from_chars would also take "-1", "inf" and "nan"; asking for a digit first keeps them out.
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    // The whole text must be used up: "12.3s" stops at the 's' and "1e3" at the 'e', so both are
    // refused.
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(seconds) && seconds <= kMostSeconds;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes of "$CRMSS\r\n" from "$CRMSS\\r\\n"; false with what is wrong.
bool Unescape(std::string_view text, std::string& bytes, std::string& error) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x20 || c >= 0x7F) {
            error = "a raw byte " + std::to_string(c) + " (bytes other than printable ASCII are written \\xHH)";
            return false;
        }
        if (c != '\\') {
            bytes += static_cast<char>(c);
            continue;
        }
        // A backslash at the very end gives '\0' here, which matches no escape and ends in the
        // error below.
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (next == '\\' || next == 'r' || next == 'n') {
            bytes += next == '\\' ? '\\' : next == 'r' ? '\r' : '\n';
            ++at;
            continue;
        }
        const int high = next == 'x' && at + 3 < text.size() ? HexValue(text[at + 2]) : -1;
        // The second digit is looked at only when the first was good, so low < 0 covers every
        // failure: no 'x', too few characters, or a wrong digit.
        const int low = high >= 0 ? HexValue(text[at + 3]) : -1;
        if (low < 0) {
            error = "a '\\' that is not \\\\, \\r, \\n or \\x and two hex digits";
            return false;
        }
        // For "\\x4A" high is 4 and low is 10, which gives 74, the letter 'J'. The step of 3 and
        // the loop's own step pass all four characters.
        bytes += static_cast<char>(high * 16 + low);
        at += 3;
    }
    return true;
}

// "# end: 12.345 hung up"
bool ParseEnd(std::string_view value, Recording& recording) {
    // Without a blank the whole value is the time and the reason is empty.
    const std::size_t blank = value.find(' ');
    if (!ParseSeconds(value.substr(0, blank), recording.endSeconds)) return false;
    recording.ended = true;
    recording.endReason = blank == std::string_view::npos ? "" : std::string(value.substr(blank + 1));
    return true;
}

bool ParseLine(std::string_view line, bool header, Recording& recording, std::string& error) {
    // The line must not be empty; Parse skips empty lines before it calls.
    if (line.front() == '#') {
        const std::size_t colon = line.find(": ");
        if (line.size() < 2 || line[1] != ' ' || colon == std::string_view::npos) return true;  // a comment
        // In "# end: 12.345 hung up" the colon is at 5, so the key is the 3 characters from 2 on.
        // The test above ensures a blank at 1, so the colon is at 2 or later and the subtraction
        // cannot wrap.
        const std::string_view key = line.substr(2, colon - 2);
        const std::string_view value = line.substr(colon + 2);
        if (key == kEndKey) {
            if (!ParseEnd(value, recording)) error = "an end line that is not '# end: SECONDS REASON'";
            // Works only because the caller passes an empty error string.
            return error.empty();
        }
        // After the first read such a line is still accepted, but passes as a comment and is not
        // kept.
        if (header) recording.header.emplace_back(key, value);
        return true;
    }
    if (recording.ended) {
        error = "a read after the end line";
        return false;
    }
    const std::size_t blank = line.find(' ');
    Read read;
    // In "t=12.345 abc" the blank is at 8, so 6 characters from 2 on are the time. A blank at 0 or
    // 1 already fails the "t=" test, so blank - 2 cannot wrap.
    if (line.substr(0, 2) != "t=" || !ParseSeconds(line.substr(2, blank == std::string_view::npos ? blank : blank - 2), read.seconds)) {
        error = "not 't=SECONDS BYTES' (seconds as 12.345)";
        return false;
    }
    // Equal times are allowed, because ReadLines gives each line of a split read the same time.
    if (!recording.reads.empty() && read.seconds < recording.reads.back().seconds) {
        error = "t=" + Seconds(read.seconds) + " is before the line above it (t=" + Seconds(recording.reads.back().seconds) + ")";
        return false;
    }
    if (blank != std::string_view::npos && !Unescape(line.substr(blank + 1), read.bytes, error)) return false;
    recording.reads.push_back(std::move(read));
    return true;
}

}  // namespace

// Values are escaped, so a line break in one cannot start a new line. Keys go out as they are and
// must hold neither a line break nor ": ".
std::string HeaderText(const std::vector<std::pair<std::string, std::string>>& header) {
    std::string text = std::string(kFirstLine) + "\n";
    for (const auto& [key, value] : header) {
        std::string shown;
        for (const char c : value) AppendEscaped(shown, static_cast<unsigned char>(c));
        text += "# " + key + ": " + shown + "\n";
    }
    return text;
}

std::string ReadLines(double seconds, std::string_view bytes) {
    const std::string start = "t=" + Seconds(seconds) + " ";
    std::string lines = start;
    std::size_t lineStart = lines.size();
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        const bool last = at + 1 == bytes.size();
        // The 4 is the longest escape, so the line is broken before a byte that might not fit and
        // an escape is never cut in two. The count leaves out the "t=" prefix.
        if (lines.size() - lineStart + 4 > kMostEscapedPerLine) {
            lines += "\n" + start;
            lineStart = lines.size();
        }
        // The 8 is this byte and the next at their longest: if both might not fit, this byte may
        // be the last on its line. A blank there, from 893 characters on, is written as \x20, so
        // that stripping trailing blanks cannot lose data.
        const bool endsLine = last || lines.size() - lineStart + 8 > kMostEscapedPerLine;
        if (byte == ' ' && endsLine) {
            lines += "\\x20";
        } else {
            AppendEscaped(lines, byte);
        }
    }
    return lines + "\n";
}

// The reason is not escaped, so it must not hold a line break: Parse would read the rest as a line
// of its own.
std::string EndLine(double seconds, std::string_view reason) {
    return "# " + std::string(kEndKey) + ": " + Seconds(seconds) + " " + std::string(reason) + "\n";
}

bool Parse(std::string_view text, Recording& recording, std::string& error) {
    // Filled apart and moved out only at the end, so a failed parse leaves the caller's recording
    // as it was.
    Recording parsed;
    bool header = true;
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        // Allows files with CRLF line ends. No data is lost, since a carriage return in a read is
        // written as an escape.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (number == 1 && line != kFirstLine) {
            error = "line 1: not a capture (it begins '" + std::string(kFirstLine) + "')";
            return false;
        }
        if (number == 1 || line.empty()) continue;
        if (line.front() != '#') header = false;
        std::string problem;
        if (!ParseLine(line, header, parsed, problem)) {
            error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    if (number == 0) {
        error = "line 1: not a capture (the file is empty)";
        return false;
    }
    recording = std::move(parsed);
    return true;
}

}  // namespace capture
