#pragma once
// --replay: the receiver's side of the line played back from a capture
// (receiver/capture_file.h), each read at its recorded time divided by the
// speed. The capture plays from its start when the first command comes in
// (a program that opens the port sends one), so nothing is played to a line
// nobody reads yet. With --loop it begins again at the capture's end (its
// end line, else its last read; a second at the least); without, a capture
// that ended with the line hung up hangs the terminal up at that time.
#include <chrono>
#include <string>

#include "receiver/capture_file.h"
#include "sim/receiver_model.h"

namespace sim {

class CaptureReplay {
public:
    CaptureReplay(capture::Recording recording, double speed, bool loop);

    // Reads and parses the file; false with why (the line that is wrong).
    static bool Load(const std::string& path, capture::Recording& recording, std::string& error);

    // The first command came: the capture starts now (later calls do nothing).
    void Begin(Clock::time_point now);
    // The bytes of the reads due by now, appended to bytes.
    void Advance(Clock::time_point now, std::string& bytes);
    // When the next read falls due; time_point::max() when none will.
    Clock::time_point NextDue() const;
    // When the line hangs up as the capture's did; time_point::max() if never.
    Clock::time_point HangUpAt() const;

private:
    Clock::time_point At(double seconds) const;

    capture::Recording recording;
    double speed;
    bool loop;
    double period;  // seconds of capture from one start of a loop to the next
    bool begun = false;
    Clock::time_point base;  // when the current pass began
    std::size_t next = 0;    // the next read of the current pass
};

}  // namespace sim
