#pragma once
// Test sentences with their real checksum: "$CRMSS,27,18,313.0,100" becomes
// "$CRMSS,27,18,313.0,100*4E" (the XOR of the characters after the '$').
#include <cstdio>
#include <string>
#include <string_view>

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
