#pragma once
// Test sentences with their real checksum: "$CRMSS,27,18,313.0,100" becomes
// "$CRMSS,27,18,313.0,100*4E" (the XOR of the characters after the '$').
#include <cstdio>
#include <string>
#include <string_view>

#include "receiver/received_sentence.h"

template <typename Char>
std::basic_string<Char> WithChecksum(std::basic_string_view<Char> sentence) {
    unsigned sum = 0;
    for (Char c : sentence.substr(sentence.empty() || sentence[0] != Char('$') ? 0 : 1))
        sum ^= static_cast<unsigned>(c) & 0xFF;
    char digits[4];
    std::snprintf(digits, sizeof digits, "*%02X", sum);
    std::basic_string<Char> framed(sentence);
    for (const char* at = digits; *at; ++at) framed += static_cast<Char>(*at);
    return framed;
}

inline std::wstring WithChecksum(const std::wstring& sentence) { return WithChecksum<wchar_t>(sentence); }
inline std::string WithChecksum(const std::string& sentence) { return WithChecksum<char>(sentence); }

// The program's check of a line as it came (CR LF allowed, bytes as they are).
inline kvEChecksum ChecksumOf(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    std::wstring wide;
    for (char c : line) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return CheckSentenceChecksum(wide.c_str());
}

// TRUE when the line carries a checksum and it is right.
inline bool HasGoodChecksum(std::string_view line) { return ChecksumOf(line) == kvEChecksum::kGood; }
