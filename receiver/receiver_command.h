#pragma once
// The commands a receiver takes, read from one line as the receiver reads
// them: the other end of the formats the receiver class sends. Lines end at
// CR or LF; anything in front of the last '$' of a line is noise and
// ignored; a checksum, when present, must be right.
//
//   $GPMSK,,A,,A,1          search by itself, status every second
//   $GPMSK,313.0,M,100,M,1  313.0 kHz at 100 bps (the frequency may carry a
//   $GPMSK, 99.5,M,200,M,0  leading blank), no status sentences
//   $PCSI,1                 full status now and after every status sentence
//   $PCSI,1,0               no more full status
#include <string_view>

struct kvSReceiverProtocol;

enum class kvECommandKind { kTune, kFullStatusOn, kFullStatusOff };

struct kvSReceiverCommand {
    kvECommandKind kind = kvECommandKind::kTune;
    // A tune: each of frequency and rate is either fixed (M) or searched (A).
    bool frequencyFixed = false;
    double frequencyKHz = 0.0;
    bool rateFixed = false;
    int bitRate = 0;
    int statusInterval = 0;
};

// TRUE when line (without its line end) is one of protocol's commands;
// *command then holds it.
bool ParseReceiverCommand(const kvSReceiverProtocol& protocol, std::string_view line, kvSReceiverCommand& command);
