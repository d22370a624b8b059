// The status monitor thread.
//
// One loop: wait up to 500 ms for the terminate event (index 0, so it wins
// when both are set) or the update event; poll on the update event (then
// reset it) and on the time-out. Watching the reader's report event, the
// loop polls when a report arrives, so each report is read once, at once,
// and a quiet line costs no wake-ups; the time-out then is longer than the
// receiver's usual one-second interval, so a receiver that stops reporting
// is still polled (the poll fails and the readings go to zero, as before). The events are named, so other programs can
// ask for a poll, stop the monitor and wait for its end. A wait that fails
// (an event that could not be created, say) pauses as long as a time-out
// would before it is tried again, so a broken event never spins a core.
#include "receiver/status_thread.h"

#include <iterator>
#include <utility>

#include "platform/kernel/events.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/threads.h"

namespace {

constexpr wchar_t kTerminateEventName[] = L"kvOstrel.TerminateEvent";
constexpr wchar_t kUpdateEventName[] = L"kvOstrel.UpdateEvent";
constexpr wchar_t kDoneEventName[] = L"Beacon_Status_Thread_Done";
constexpr DWORD kPollInterval = 500;
constexpr DWORD kQuietPollMs = 1500;

DWORD StatusThreadProc(void* parameter) {
    auto* thread = static_cast<kvCBeaconStatusThread*>(parameter);
    return thread ? thread->Run() : 0;
}

}  // namespace

kvCBeaconStatusThread::kvCBeaconStatusThread(std::function<void()> poll) : poll(std::move(poll)) {
    terminateEvent = CreateEventW(nullptr, TRUE, FALSE, kTerminateEventName);
    updateEvent = CreateEventW(nullptr, TRUE, FALSE, kUpdateEventName);
    doneEvent = CreateEventW(nullptr, FALSE, FALSE, kDoneEventName);
}

kvCBeaconStatusThread::~kvCBeaconStatusThread() {
    if (threadHandle) {
        RequestStop();
        // Bounded: the current poll finishes, then the loop ends.
        WaitForThreadEnd(threadHandle, INFINITE);
        CloseHandle(threadHandle);
    }
    for (HANDLE event : {terminateEvent, updateEvent, doneEvent})
        if (event) CloseHandle(event);
}

BOOL kvCBeaconStatusThread::StartThread() {
    if (!threadHandle) threadHandle = CreateThread(nullptr, 0, StatusThreadProc, this, 0, nullptr);
    return TRUE;
}

BOOL kvCBeaconStatusThread::RequestStop() {
    stopRequested = true;
    return SetEvent(terminateEvent);
}

DWORD kvCBeaconStatusThread::Run() {
    running = TRUE;
    ResetEvent(doneEvent);
    const HANDLE events[] = {terminateEvent, updateEvent, reportArrived};
    const DWORD watched = reportArrived ? 3 : 2;
    const DWORD interval = reportArrived ? kQuietPollMs : kPollInterval;
    while (running && !stopRequested) {
        DWORD result = WaitForMultipleObjects(watched, events, FALSE, interval);
        if (result == WAIT_OBJECT_0) {
            running = FALSE;
        } else if (result == WAIT_OBJECT_0 + 1) {
            if (poll) poll();
            ResetEvent(updateEvent);
        } else if (result == WAIT_OBJECT_0 + 2 || result == WAIT_TIMEOUT) {
            if (poll) poll();
        } else {
            Sleep(kPollInterval);
        }
    }
    running = FALSE;
    SetEvent(doneEvent);
    return 0;
}
