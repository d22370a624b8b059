#pragma once
// The names the simulated receiver's replies begin with, taken from the
// program's own sentence table, so both ends speak one protocol.
#include <string>

#include "receiver/receiver_protocol.h"

namespace sim {

// "$CRMSS" for kSignalStatus; the names are plain ASCII.
inline std::string ReplyNameOf(kvEReceivedKind kind) {
    const wchar_t* name = ReplyName(BeaconReceiverProtocol(), kind);
    std::string narrow;
    for (; *name; ++name) narrow += static_cast<char>(*name);
    return narrow;
}

}  // namespace sim
