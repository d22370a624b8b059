// The per-thread state and the loop every modal surface runs.
#include "platform/window/frontend.h"
#include "platform/window/window_model.h"

namespace {

// Closes the queue when its thread ends, so posts fail and waiting callers
// are let go; windows that outlive the thread keep the state alive.
struct kvSUiThreadSlot {
    std::shared_ptr<kvCUiThread> state;
    ~kvSUiThreadSlot() {
        if (state) state->queue.Close();
    }
};

thread_local kvSUiThreadSlot currentSlot;

}  // namespace

kvCUiThread::kvCUiThread() : owner(std::this_thread::get_id()) {}

bool kvCUiThread::IsCurrent() const { return owner == std::this_thread::get_id(); }

kvCUiThread& kvCUiThread::Current() {
    if (!currentSlot.state) currentSlot.state = std::make_shared<kvCUiThread>();
    return *currentSlot.state;
}

std::shared_ptr<kvCUiThread> kvCUiThread::CurrentShared() {
    Current();
    return currentSlot.state;
}

void kvNotifyModelChanged() {
    ++kvCUiThread::Current().generation;
    if (kvIWindowFrontend* frontend = kvGetWindowFrontend()) frontend->ModelChanged();
}

void kvWaitForWork(kvCUiThread& thread) {
    kvIWindowFrontend* frontend = kvGetWindowFrontend();
    int wake = thread.queue.WakeDescriptor();
    if (frontend && wake >= 0)
        frontend->WaitForInput(wake);
    else
        thread.queue.Wait();
}

bool kvRunModalLoop(const std::function<bool()>& ended) {
    kvCUiThread& thread = kvCUiThread::Current();
    for (;;) {
        if (ended()) return true;
        MSG message{};
        std::shared_ptr<kvCUiCall> call;
        switch (thread.queue.Take(&message, &call, false)) {
        case kvCMessageQueue::kvENext::Message:
            DispatchMessageW(&message);
            break;
        case kvCMessageQueue::kvENext::Call:
            call->Run();
            break;
        case kvCMessageQueue::kvENext::Quit:
            return false;
        case kvCMessageQueue::kvENext::Empty:
            kvWaitForWork(thread);
            break;
        }
    }
}
