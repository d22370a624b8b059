#include "ctl/survey_restore.h"

#include "app/beacon_manager.h"  // kTuneAutomatic
#include "ctl/port_choice.h"
#include "ctl/site_output.h"

namespace ctl {

namespace {

// Open Port's tune asks for a report every second.
constexpr DWORD kOpenPortStatusInterval = 1;
// The registry keeps frequencies in hundredths of a kHz.
constexpr double kKilohertzPerStep = 0.01;

}  // namespace

SavedTune SavedSettingsTune() {
    SavedTune saved;
    saved.request.statusInterval = kOpenPortStatusInterval;
    const DWORD mode = SavedNumber(L"TuneMode").value_or(kTuneAutomatic);
    const DWORD hundredths = SavedNumber(L"Frequency").value_or(0);
    const LONG rate = static_cast<LONG>(SavedNumber(L"MSK").value_or(0) & 0xFF);
    if (mode == kTuneAutomatic || hundredths == 0 || rate == 0) {
        saved.what = "automatic search";
        return saved;
    }
    saved.request.automatic = false;
    saved.request.frequency = hundredths * kKilohertzPerStep;
    saved.request.bitRate = rate;
    saved.what = Kilohertz(saved.request.frequency) + " kHz at " + std::to_string(rate) + " bps";
    return saved;
}

}  // namespace ctl
