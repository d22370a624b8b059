#pragma once
// A text from the sentence queue, checked and parsed once into what the
// receiver's reads use. Pure on a buffer, so it is tested and fuzzed alone.
//
//   $CRMSS,27,18,313.0,100*4A   signal status: strength, SNR, kHz, bit rate
//   $PCSI,ACK*6C                acknowledgement of a command
//   $PCSI,CS0,...               full status, 13 fields
//
// A sentence is recognised by its name at the very start of the text (the
// '$', the address and, for the receiver's proprietary replies, the first
// field), never by a name found somewhere inside it.
#include <string>
#include <string_view>

#include "platform/kernel/win_types.h"

enum class kvEReceivedKind { kAcknowledgement, kSignalStatus, kFullStatus };

enum class kvEChecksum {
    kNone,  // no "*": used as it stands
    kGood,  // "*hh" is the XOR of the characters between '$' and '*'
    kBad,   // "*" followed by anything else: the sentence must not be used
};

// The checksum of a sentence: the XOR of the bytes between '$' and '*' (of
// each character's low byte).
template <typename Char>
unsigned SentenceChecksum(std::basic_string_view<Char> body) {
    unsigned sum = 0;
    for (Char c : body) sum ^= static_cast<unsigned>(c) & 0xFF;
    return sum;
}

// Checks the "*hh" of a text that begins with '$'; hex digits in either case.
// A text that does not begin with '$' carries no checksum (kNone).
// *carried and *computed, when given, receive the two values of a kBad
// sentence whose digits could be read (else 0).
kvEChecksum CheckSentenceChecksum(const wchar_t* text, unsigned* carried = nullptr, unsigned* computed = nullptr);

// The name a text begins with, for debug lines: "$CRMSS" from
// "$CRMSS,27,18*00"; empty when it does not begin with '$'.
std::wstring SentenceName(const wchar_t* text);

struct kvSSignalStatus {
    LONG signalStrength = 0;
    LONG signalToNoise = 0;
    double frequency = 0.0;
    LONG mskRate = 0;
};

struct kvSFullStatus {
    std::wstring field1;
    LONG field2 = 0;
    double frequency = 0.0;
    std::wstring field4;
    LONG mskRate = 0;
    std::wstring field6;
    LONG signalStrength = 0;
    LONG signalToNoise = 0;
    std::wstring field9;
    LONG field10 = 0;
    LONG stationId = 0;
    std::wstring field12;
    LONG field13 = 0;
};

struct kvSReceivedSentence {
    kvEReceivedKind kind = kvEReceivedKind::kAcknowledgement;
    unsigned fieldCount = 0;  // fields after the name, the checksum not counted
    bool complete = false;    // at least the minimum its kind needs
    kvSSignalStatus signalStatus;  // kSignalStatus; missing fields read 0
    kvSFullStatus fullStatus;      // kFullStatus; missing fields read 0 or empty
};

// The name a reply of that kind begins with ("$CRMSS").
const wchar_t* ReplyName(kvEReceivedKind kind);

// TRUE when text is one of the receiver's replies with a checksum that is
// right or absent; *sentence then holds it. FALSE for anything else: another
// sentence, noise, a reply whose checksum is wrong, or one with a number no
// receiver sends (digits that overflow the field's type, a real that is not
// finite: "nan", "inf"); *badValue, when given, is true for that last case.
// Text after a number's digits is ignored ("27x" reads 27), and a negative
// number reads as it stands.
BOOL ParseReceivedSentence(const wchar_t* text, kvSReceivedSentence* sentence, bool* badValue = nullptr);
