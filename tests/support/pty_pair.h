#pragma once
// A pseudo-terminal standing in for a serial device in tests. The slave side
// is the device a port opens (linked into the current prefix as
// dosdevices/comN); the master side is the far end, read and written by the
// test with time-outs.
//
//   PtyPair pty;                           // raw line, both sides open
//   ASSERT_TRUE(pty.LinkAsPort(4));        // "COM4:" now opens the slave
//   pty.WriteMaster("$PCSI,ACK*hh\r\n");   // the far end sends
//   pty.ReadMasterUntil("\r\n");           // what the port wrote, up to CR LF
//   pty.CloseMaster();                     // the device goes away
//
// The pair keeps a descriptor of the slave itself, so the line stays up (and
// keeps its settings) while ports open and close it; tests read the line's
// settings with tcgetattr(pty.SlaveDescriptor(), ...). Use one pair from one
// thread at a time.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class PtyPair {
public:
    PtyPair();  // check Valid()
    ~PtyPair();  // closes both sides, removes the links it made
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Valid() const { return master >= 0 && slave >= 0; }
    const std::string& SlavePath() const { return slavePath; }
    int SlaveDescriptor() const { return slave; }

    // Makes $PREFIX/dosdevices/com<number> a link to the slave.
    bool LinkAsPort(int number);

    // True when every byte went out before the time-out.
    bool WriteMaster(std::string_view bytes, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // What the port wrote: count bytes, or fewer when the time-out passed.
    std::string ReadMaster(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Up to and including terminator, or what came before the time-out.
    std::string ReadMasterUntil(std::string_view terminator,
                                std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Bytes sent by the master that nobody has read from the line yet.
    std::size_t SlavePending() const;

    // Fills the line towards the master from the pair's own slave descriptor
    // until it has taken nothing for a while, as when the far end stops
    // reading: a port's writes then make no progress.
    void FillTowardsMaster();

    // The far end hangs up: reads and writes on the slave fail from now on.
    void CloseMaster();

private:
    // Reads whatever the master has into received, waiting until deadline.
    bool FillReceived(std::chrono::steady_clock::time_point deadline);

    int master = -1;
    int slave = -1;
    std::string slavePath;
    std::string received;  // read from the master, not yet handed out
    std::vector<std::string> links;
};

// For tests of blocking reads: the calling thread's kernel id, and whether a
// thread of this process is asleep in the kernel (in poll(), for a read that
// waits on a line), so a test can act once a read really blocks.
int CurrentThreadId();
bool ThreadIsSleeping(int threadId);

// Makes $PREFIX/dosdevices/com<number> a link to target, replacing what was
// there: for ports that lead to /dev/null, a regular file or nowhere.
bool LinkPort(int number, const std::string& target);
