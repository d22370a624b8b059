#pragma once
// The status monitor: polls the receiver every 500 ms, or at once when
// "kvOstrel.UpdateEvent" is set, until "kvOstrel.TerminateEvent" is set.
#include <atomic>
#include <functional>

#include "platform/kernel/win_types.h"

class kvCBeaconStatusThread {
public:
    // poll runs the controller's PollStatus (the controller passes it).
    explicit kvCBeaconStatusThread(std::function<void()> poll);
    // Stops the thread and waits for it, so it never outlives the object.
    virtual ~kvCBeaconStatusThread();
    kvCBeaconStatusThread(const kvCBeaconStatusThread&) = delete;
    kvCBeaconStatusThread& operator=(const kvCBeaconStatusThread&) = delete;

    BOOL StartThread();
    BOOL RequestStop();
    DWORD Run();

    HANDLE terminateEvent = nullptr;
    HANDLE doneEvent = nullptr;
    HANDLE updateEvent = nullptr;
    HANDLE threadHandle = nullptr;
    std::atomic<BOOL> running{FALSE};

private:
    std::function<void()> poll;
    // Also set by RequestStop, so the thread ends even when its terminate
    // event could not be created or set.
    std::atomic<bool> stopRequested{false};
};
