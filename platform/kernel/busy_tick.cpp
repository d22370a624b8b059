#include "platform/kernel/busy_tick.h"

namespace {

using Clock = std::chrono::steady_clock;

thread_local kvBusyTickFunction threadTick = nullptr;
thread_local bool ticking = false;
thread_local Clock::time_point lastTick{};

}  // namespace

void kvSetThreadBusyTick(kvBusyTickFunction tick) {
    threadTick = tick;
    lastTick = Clock::now();
}

std::optional<std::chrono::milliseconds> kvBusyTickSlice() {
    if (!threadTick || ticking) return std::nullopt;
    return std::chrono::milliseconds(kBusyTickSliceMs);
}

void kvRunBusyTick() {
    if (!threadTick || ticking) return;
    // Waits woken early (a set event, a byte) come back here often; the tick
    // only needs its slice.
    const Clock::time_point now = Clock::now();
    if (now - lastTick < std::chrono::milliseconds(kBusyTickSliceMs)) return;
    ticking = true;
    threadTick();
    ticking = false;
    lastTick = Clock::now();
}
