#pragma once
// The receiver as the program drives it: a kvCBeaconReceiver attached to a
// kvCBeaconReaderThread, its port opened under the thread's command lock as
// the Configuration page's port slots open it (exclusive, 4800 baud 8N1,
// the slots' time-outs), what waited in the line dropped. Every command and
// reply wait then goes through the reader thread, as in the program.
//
// The reader thread's done event is unnamed here (see reader_thread.h), and
// nothing of the prefix is created: a device path works without one.
//
// Destruction closes the ports, which wakes the thread's read, and waits for
// the thread to end (bounded: one pause).
#include <memory>
#include <optional>
#include <string>

#include "ctl/port_choice.h"
#include "receiver/beacon_receiver.h"
#include "receiver/reader_thread.h"

namespace ctl {

class ReceiverSession {
public:
    ReceiverSession();
    ~ReceiverSession();
    ReceiverSession(const ReceiverSession&) = delete;
    ReceiverSession& operator=(const ReceiverSession&) = delete;

    // Opens the chosen ports and starts the reader. False, with the reason in
    // one line ("COM1: in use by ostrel (pid 1234)"), when a port fails.
    bool Open(const PortChoice& ports, std::string& reason);
    // True when the last Open failed because another process holds the port.
    bool PortInUse() const { return inUse; }
    // Whether what holds it may be the program, which publishes its status
    // (it is, or the lock does not say who holds it).
    bool HolderMayBeProgram() const;
    // The process the lock of the last failed Open named, if any.
    std::optional<int> Holder() const { return holder; }

    kvCBeaconReaderThread& Reader() { return reader; }
    const std::string& InputPort() const { return inputName; }

private:
    bool OpenPort(kvCNmeaPort* port, const std::string& name, DWORD access, std::string& reason);
    void ClosePorts();

    std::unique_ptr<kvCBeaconReceiver> receiver;
    kvCBeaconReaderThread reader{nullptr};
    std::string inputName;
    bool inUse = false;
    std::optional<int> holder;
};

}  // namespace ctl
