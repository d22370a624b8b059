#pragma once
// A receiver that went away (unplugged) while a command followed it, waited
// for until it comes back: its port's link leads to it again
// (platform/storage/device_return_watch.h, through inotify) and its ports
// open. Standard error says when it went and when it is back.
//
// The time away counts only against a --timeout given on the command line;
// without one the wait lasts until the receiver returns or a stop signal.
#include <optional>
#include <string>

#include "ctl/port_choice.h"
#include "ctl/published_status.h"
#include "ctl/receiver_session.h"

namespace ctl {

class ReceiverReturn {
public:
    // Right after the ports opened: what the input port's link leads to then
    // is the receiver.
    explicit ReceiverReturn(const PortChoice& ports);

    // After the reader closed the port because its device went away: waits
    // and opens the ports again (session's new reader running). kGoOn once
    // the receiver is back, else the exit status (kFailed after timeout
    // seconds away, kDone on a stop signal).
    int TakeBack(ReceiverSession& session, std::optional<double> timeout, int stopFd);

private:
    PortChoice ports;
    std::wstring portName;
    std::string linkTarget;
};

// Whether the program (process program) runs on but holds the port no more:
// its receiver went away and it waits for it.
bool ProgramLostPort(const std::string& port, DWORD program);

// While following what the program publishes, its receiver went away: the
// program (process program) runs on but holds the port no more. Waits for it
// to publish again (status.json replaced), in slices of sliceSeconds, between
// which an ended program ends the wait. kGoOn when it published again, else
// the exit status.
int AwaitPublishedReturn(StatusFileWatch& watch, const std::string& port, DWORD program,
                         std::optional<double> timeout, double sliceSeconds, int stopFd);

// A message on standard error that ends nothing: "ostrel-ctl: COM1: ...".
void SayOnPort(const std::string& port, const std::string& what);

}  // namespace ctl
