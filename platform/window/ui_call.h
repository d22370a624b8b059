#pragma once
// A piece of work that one thread hands to a user-interface thread through
// its queue, and may wait for. The body runs on the UI thread from one of its
// message loops; the caller waits until the body reports (by default: when
// it has returned), until the queue is closed because the UI thread ended,
// or until its time-out, after which a body that has not started never runs.
// A body may report early (Report) and go on: an action that opens a modal
// loop lets its caller continue while the loop runs.
//
// Results travel in objects the body's closure shares with the caller; the
// caller reads them only after Wait said true, which orders the reads after
// the body's writes (both sides take the call's lock).
#include <condition_variable>
#include <functional>
#include <mutex>

class kvCUiCall {
public:
    using Body = std::function<void(kvCUiCall& call)>;
    explicit kvCUiCall(Body body);
    kvCUiCall(const kvCUiCall&) = delete;
    kvCUiCall& operator=(const kvCUiCall&) = delete;

    // UI thread.
    void Run();
    void Report();
    // The queue closed before the call ran.
    void Abandon();

    // Caller. timeoutMs < 0 waits for good. True when the body reported.
    bool Wait(long timeoutMs);

private:
    enum class State { Pending, Running, Reported, Abandoned, Cancelled };
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Pending;
    Body body;
};
