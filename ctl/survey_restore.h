#pragma once
// The tune the program's Open Port would send with the saved settings: the
// saved frequency and rate unless the saved mode is the receiver's own
// search or there is no saved frequency and rate to tune to; status every
// second. A survey ends with it, so the receiver is left where it was set.
// The saved frequency and rate are those of the saved site (the program
// finds that site at them), so they give the very sentence the site would.
#include <string>

#include "app/beacon_session.h"

namespace ctl {

struct SavedTune {
    kvSTuneRequest request;
    std::string what;  // "298.5 kHz at 100 bps", "automatic search"
};

SavedTune SavedSettingsTune();

}  // namespace ctl
