#pragma once
// The names of the simulated receiver's replies and of the commands it
// obeys, taken from the program's own protocol value, so both ends speak one
// protocol.
#include <string>
#include <string_view>

#include "receiver/receiver_protocol.h"

namespace sim {

// The protocol's names are plain ASCII.
inline std::string Narrow(std::wstring_view text) {
    std::string narrow;
    for (wchar_t c : text) narrow += static_cast<char>(c);
    return narrow;
}

// "$CRMSS" for kSignalStatus.
inline std::string ReplyNameOf(kvEReceivedKind kind) { return Narrow(ReplyName(BeaconReceiverProtocol(), kind)); }

// A command's first field without the '$': "GPMSK" from "$GPMSK,,A,,A,%d".
inline std::string CommandNameOf(const wchar_t* command) {
    std::wstring_view text(command);
    if (!text.empty() && text.front() == L'$') text.remove_prefix(1);
    return Narrow(text.substr(0, text.find(L',')));
}

inline const std::string& TuneCommandName() {
    static const std::string name = CommandNameOf(BeaconReceiverProtocol().tuneAutomaticFormat);
    return name;
}

inline const std::string& FullStatusCommandName() {
    static const std::string name = CommandNameOf(BeaconReceiverProtocol().requestFullStatus);
    return name;
}

}  // namespace sim
