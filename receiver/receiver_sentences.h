#pragma once
// The receiver's sentences: what is sent (formats, without checksum; the port
// adds CR LF) and the names its replies are found by.

// $GPMSK,,A,,A,1 : automatic tuning with the status interval in seconds.
inline constexpr wchar_t kTuneAutomaticFormat[] = L"$GPMSK,,A,,A,%d";
// $GPMSK,313.0,M,100,M,1 : frequency in kHz, MSK bit rate, status interval.
inline constexpr wchar_t kTuneManualFormat[] = L"$GPMSK,%5.1lf,M,%d,M,%d";
inline constexpr wchar_t kRequestFullStatusSentence[] = L"$PCSI,1";
inline constexpr wchar_t kCancelFullStatusSentence[] = L"$PCSI,1,0";

// $PCSI,ACK*6C
inline constexpr wchar_t kAcknowledgementName[] = L"$PCSI,ACK";
// $CRMSS,27,18,313.0,100*4A
inline constexpr wchar_t kSignalStatusName[] = L"$CRMSS";
// "$CRMSS" carries four values; fewer is a failed read.
inline constexpr unsigned kSignalStatusFields = 4;
// $PCSI,CS0,BCN,12,313.0,M,100,LOCK,45,18,OK,1,491,V1.0,1*74 (13 fields)
inline constexpr wchar_t kFullStatusName[] = L"$PCSI,CS0";
inline constexpr unsigned kFullStatusFields = 13;

// Status intervals above this are refused (compared unsigned).
inline constexpr unsigned kMaxStatusInterval = 100;
