#pragma once
// A symbolic link to the simulator's terminal: a port in the prefix
// (dosdevices/comN) or any path the user names. An old link at that place is
// replaced atomically; anything that is not a link is left alone. The link
// is removed again at the end, but only while it still points at this
// simulator's terminal, so it never takes away a newer simulator's link.
#include <string>

namespace sim {

class PortLink {
public:
    PortLink() = default;
    ~PortLink() { Remove(); }
    PortLink(const PortLink&) = delete;
    PortLink& operator=(const PortLink&) = delete;

    // FALSE with a message when the link cannot be made.
    bool Create(const std::string& linkPath, const std::string& targetPath, std::string& error);
    void Remove();

private:
    std::string link;
    std::string target;
};

}  // namespace sim
