#pragma once
// The status monitor: polls the receiver every 500 ms, or at once when
// "kvOstrel.UpdateEvent" is set, until "kvOstrel.TerminateEvent" is set.
// Given the reader's report event, it polls when a report arrives instead,
// and after a quiet spell without one.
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

    // Before StartThread: poll when this event is set (a report was queued),
    // and otherwise only after kQuietPollMs without one. Not owned.
    void WatchReports(HANDLE reportEvent) { reportArrived = reportEvent; }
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
    HANDLE reportArrived = nullptr;
    // Also set by RequestStop, so the thread ends even when its terminate
    // event could not be created or set.
    std::atomic<bool> stopRequested{false};
};
