/*
 * Watches for silence on its own thread: Run works out when the next expiry is due, sleeps until
 * then and asks again for the last report, so a report that came meanwhile only moves the due
 * time.
 */
#include "app/stale_status_timer.h"

#include <algorithm>
#include <utility>

kvCStaleStatusTimer::kvCStaleStatusTimer(Clock::duration period, std::function<Clock::time_point()> lastReport,
                                         std::function<void()> expired)
    : period(period), lastReport(std::move(lastReport)), expired(std::move(expired)) {}

kvCStaleStatusTimer::~kvCStaleStatusTimer() { Stop(); }

void kvCStaleStatusTimer::Start() {
    std::lock_guard lock(mutex);
    // A second Start changes nothing, and a stopped timer cannot be started again.
    if (thread.joinable() || stopping) return;
    thread = std::thread([this] { Run(); });
}

void kvCStaleStatusTimer::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    woken.notify_all();
    // A thread cannot join itself: when expired calls Stop, Run ends after expired returns.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

void kvCStaleStatusTimer::Run() {
    std::unique_lock lock(mutex);
    Clock::time_point lastExpiry = Clock::time_point::min();
    while (!stopping) {
        // Due a period after the last report, or after the last expiry when
        // no report came since.
        const Clock::time_point due = std::max(lastReport(), lastExpiry) + period;
        if (Clock::now() >= due) {
            lastExpiry = Clock::now();
            // Released so that expired may call Stop, which takes the same mutex.
            lock.unlock();
            expired();
            lock.lock();
            continue;
        }
        woken.wait_until(lock, due, [this] { return stopping; });
    }
}
