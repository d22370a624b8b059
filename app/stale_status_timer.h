#pragma once
// A timer that notices silence: it runs on a thread of its own and calls
// `expired` once a period has passed since the last report, then again after
// each further period without one. Reports are not pushed to it; it asks
// `lastReport` when it wakes, so the thread sleeps through a steady stream of
// reports and wakes about once a period. It never waits on the receiver, so
// a status poll that takes seconds does not hold it up.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class kvCStaleStatusTimer {
public:
    using Clock = std::chrono::steady_clock;

    kvCStaleStatusTimer(Clock::duration period, std::function<Clock::time_point()> lastReport,
                        std::function<void()> expired);
    ~kvCStaleStatusTimer();  // stops the thread
    kvCStaleStatusTimer(const kvCStaleStatusTimer&) = delete;
    kvCStaleStatusTimer& operator=(const kvCStaleStatusTimer&) = delete;

    void Start();
    // Bounded by one call of `expired`.
    void Stop();

private:
    void Run();

    const Clock::duration period;
    const std::function<Clock::time_point()> lastReport;
    const std::function<void()> expired;
    std::mutex mutex;
    std::condition_variable woken;
    bool stopping = false;
    std::thread thread;
};
