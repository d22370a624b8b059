/*
 * Ends a command early when the prefix directory is absent, unless the ports it was given are
 * device paths, and picks the message that fits the command.
 */
#include "ctl/prefix_check.h"

#include <cstdio>
#include <filesystem>

#include "ctl/command.h"
#include "ctl/command_line.h"
#include "platform/storage/prefix.h"

namespace ctl {

namespace {

// COM1: counts as a link name, /dev/ttyUSB0 does not, and neither does an empty name.
bool IsLinkName(const std::string& port) { return !port.empty() && port.front() != '/'; }

int NoPrefix(const std::string& what) {
    std::fprintf(stderr, "ostrel-ctl: the prefix %s does not exist: %s\n", PrefixRoot().c_str(), what.c_str());
    return kNoPrefix;
}

}  // namespace

bool PrefixExists() {
    std::error_code error;
    // With the error code, a path that cannot be examined yields false instead of throwing.
    return std::filesystem::is_directory(PrefixRoot(), error);
}

int RefuseMissingPrefix(const PortChoice& ports) {
    if (PrefixExists()) return kGoOn;
    for (const std::string* port : {&ports.input, &ports.output})
        if (IsLinkName(*port))
            return NoPrefix(*port + " is a link in it (run ostrel once to make it, or give --port a device path "
                                    "such as /dev/ttyUSB0)");
    return kGoOn;
}

int RefuseMissingPrefix() {
    if (PrefixExists()) return kGoOn;
    return NoPrefix("the ports COM1: to COM9: are links in it (run ostrel once to make it)");
}

}  // namespace ctl
