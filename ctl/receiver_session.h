#pragma once
// The receiver as the program drives it: a beacon session of its own (one
// that makes no named objects and publishes nothing), on the ports the user
// chose, what waited in the line dropped. Every command and reply wait goes
// through the session, as in the program. Nothing of the prefix is created:
// a device path works without one.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/beacon_session.h"
#include "ctl/port_choice.h"

namespace ctl {

class ReceiverSession {
public:
    ReceiverSession() = default;
    ReceiverSession(const ReceiverSession&) = delete;
    ReceiverSession& operator=(const ReceiverSession&) = delete;

    // Opens the chosen ports and starts the reader. False, with the reason in
    // one line ("COM1: In use by ostrel (process 1234)."), when a port fails.
    bool Open(const PortChoice& ports, std::string& reason);
    // The same, with every chunk the reader reads handed to tap first.
    bool Open(const PortChoice& ports, std::string& reason, std::function<void(const BYTE*, DWORD)> tap);
    // True when the last Open failed because another process holds the port.
    bool PortInUse() const { return inUse; }
    // Whether what holds it may be the program, which publishes its status
    // (it is, or the lock does not say who holds it).
    bool HolderMayBeProgram() const;
    // The process the lock of the last failed Open named, if any.
    std::optional<DWORD> Holder() const { return holder; }

    kvCBeaconSession& Session() { return *session; }
    kvCBeaconReaderThread& Reader() { return session->readerThread; }
    const std::string& InputPort() const { return inputName; }

private:
    std::unique_ptr<kvCBeaconSession> session;
    std::string inputName;
    bool inUse = false;
    std::optional<DWORD> holder;
};

}  // namespace ctl
