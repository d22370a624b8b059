#pragma once
// NMEA 0183 sentence text as the simulated receiver sends it:
//   $PCSI,ACK*6C<CR><LF>
// The checksum is the XOR of every byte between '$' and '*', written as two
// upper-case hex digits. Header-only so the tests and the fuzz target use the
// very code the simulator runs.
#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

// XOR of the bytes of a sentence body (the text between '$' and '*').
inline unsigned char NmeaChecksum(std::string_view body) {
    unsigned char sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    return sum;
}

// "$PCSI,ACK" -> "$PCSI,ACK*6C\r\n". A leading '$' is optional in the input;
// the output always has one.
inline std::string FrameSentence(std::string_view sentence) {
    if (!sentence.empty() && sentence.front() == '$') sentence.remove_prefix(1);
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    const unsigned char sum = NmeaChecksum(sentence);
    std::string framed;
    framed.reserve(sentence.size() + 6);
    framed += '$';
    framed += sentence;
    framed += '*';
    framed += hexDigits[sum >> 4];
    framed += hexDigits[sum & 0x0F];
    framed += "\r\n";
    return framed;
}

inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Splits "$CRMSS,27,18,313.0,100*4E" (trailing CR/LF allowed) into its body
// ("CRMSS,27,18,313.0,100") and whether it carries a checksum. FALSE when the
// text does not start with '$' or its checksum is malformed or wrong; a
// sentence without '*' passes with hasChecksum false.
inline bool SplitSentence(std::string_view line, std::string_view& body, bool& hasChecksum) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty() || line.front() != '$') return false;
    line.remove_prefix(1);
    const std::size_t star = line.find('*');
    hasChecksum = star != std::string_view::npos;
    if (!hasChecksum) {
        body = line;
        return true;
    }
    const std::string_view digits = line.substr(star + 1);
    if (digits.size() != 2) return false;
    const int high = HexDigitValue(digits[0]);
    const int low = HexDigitValue(digits[1]);
    if (high < 0 || low < 0) return false;
    body = line.substr(0, star);
    return NmeaChecksum(body) == static_cast<unsigned char>(high * 16 + low);
}

// TRUE when the line is a sentence with a present and correct checksum.
inline bool HasValidChecksum(std::string_view line) {
    std::string_view body;
    bool hasChecksum = false;
    return SplitSentence(line, body, hasChecksum) && hasChecksum;
}

}  // namespace sim
