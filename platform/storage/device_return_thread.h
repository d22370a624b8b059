#pragma once
// A device return watch (device_return_watch.h) on a thread of its own, for
// a program whose user-interface thread must not wait: onBack(true) runs on
// that thread when the receiver comes back (at once when it is back already),
// and onBack(false) after a pause the owner asked for (a reopen that failed),
// when the receiver is still there; onGone (when given) when a receiver that
// was there goes. The thread
// sleeps in poll on the watch and a wake descriptor; the destructor wakes it
// and waits for it, so onBack never runs after the object is gone.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/storage/device_return_watch.h"

class kvCDeviceReturnThread {
public:
    kvCDeviceReturnThread(std::wstring portName, std::string linkTarget, std::function<void(bool fresh)> onBack,
                          std::function<void()> onGone = nullptr);
    ~kvCDeviceReturnThread();
    kvCDeviceReturnThread(const kvCDeviceReturnThread&) = delete;
    kvCDeviceReturnThread& operator=(const kvCDeviceReturnThread&) = delete;

    // False, with why, when the watch or the thread cannot be had.
    bool Start(std::string& error);
    // onBack once more after pause, if the receiver is still there then.
    void CallAgainAfter(std::chrono::milliseconds pause);

private:
    void Run();
    void Wake();
    // Milliseconds until the asked-for call, -1 for none.
    int PollTimeout();
    bool TakeDueCall();

    kvCDeviceReturnWatch watch;
    std::function<void(bool fresh)> onBack;
    std::function<void()> onGone;
    int wakeFd = -1;
    std::mutex mutex;  // guards stopping and callAt
    bool stopping = false;
    std::optional<std::chrono::steady_clock::time_point> callAt;
    std::thread thread;
};
