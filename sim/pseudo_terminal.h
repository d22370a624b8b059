#pragma once
// The pseudo-terminal the simulated receiver sits behind. The simulator
// talks on the master side; clients open the slave by its path (or a link
// to it). The simulator keeps a slave descriptor of its own open, so a
// client that closes and reopens the port does not hang the line up, and it
// sets the line raw, so bytes pass untouched whatever the client does.
#include <string>

namespace sim {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // FALSE with a message when no terminal can be had.
    bool Open(std::string& error);
    int MasterFd() const { return master; }
    const std::string& SlavePath() const { return slavePath; }
    // Lets the next client open the line exclusively again.
    void ReleaseExclusive();
    // Hangs the line up: every client sees EIO or a hang-up from now on.
    void HangUp();

private:
    int master = -1;
    int slave = -1;
    std::string slavePath;
};

}  // namespace sim
