#pragma once
// The ports COM1: to COM9: are links in the prefix, and ostrel-ctl never
// makes the prefix: a command that needs one says that it is missing (exit
// 4, as ostrel-event does) instead of reporting nine unlinked ports or an
// `ln -s` into a folder that is not there. Device paths and the catalogue
// work without a prefix.
#include <string>

#include "ctl/port_choice.h"

namespace ctl {

bool PrefixExists();
// kGoOn when neither port is a COMn: name or the prefix is there; otherwise
// the reason on standard error and kNoPrefix.
int RefuseMissingPrefix(const PortChoice& ports);
// For `ports`: kGoOn, or the reason and kNoPrefix.
int RefuseMissingPrefix();

}  // namespace ctl
