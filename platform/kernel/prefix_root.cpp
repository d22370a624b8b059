/*
 * Reads the environment afresh on each call, taking the first variable that is set and not empty.
 */
#include "platform/kernel/prefix_root.h"

#include <cstdlib>

std::string PrefixRoot() {
    if (const char* prefix = std::getenv("OSTREL_PREFIX"); prefix && *prefix) return prefix;
    std::string data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        data = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // Without HOME the path is relative to the working directory: "./.local/share/ostrel".
        data = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return data + "/ostrel";
}
