// The sentence reader thread and the gatekeeper of the receiver.
//
// The thread sleeps in WaitCommEvent (EV_RXCHAR) until the receiver's input
// port has bytes, reads what has arrived (up to 256 bytes, so a read never
// waits) and hands it to the sentence assembly (sentence_assembly.cpp). So
// it reads as soon as bytes come and does not wake while the line is quiet.
// With no port open it sleeps until one opens (WithCommandLock, through which
// every open goes, wakes it) or it is stopped; after a wait or read that
// failed it pauses 100 ms before it looks again. Each finished text is
// checked before it is queued: one whose "*hh" is not its checksum is
// dropped, counted and named in the debug output, as is a sentence that a
// '$' cut short. The queue is what the input port's ReadLine and the reply
// waits below take their lines from.
//
// A read that fails because the device went away (EIO, a hang-up, the node
// removed) closes the receiver's port under the command lock, as a failed
// write does, writes a debug line and tells the controller, which redraws
// the pages; a port closed by its owner meanwhile is left alone.
//
// Locks, all recursive:
//   commandLock  everything written to the output port, the attach, every
//                open test, the discarding of pending input, and the thread's
//                taking of the device handle before a read. Opening and
//                closing the receiver's port from elsewhere goes through
//                WithCommandLock, so none of these sees a port half opened.
//   replyLock    one reply wait at a time (WaitForAck, ReadSignalStatus,
//                ReadFullStatus), held for the whole wait: about 2 s with
//                nothing queued. Waits never interleave, so one never eats
//                the reply another is waiting for.
//   queueLock    the sentence queue itself, held only briefly: by the thread
//                while it appends one sentence, and by a wait while it takes
//                what one look takes (the queue has no lock of its own).
//   arrivalMutex only for the sleep of a wait and the thread's wake of it;
//                never held with another lock.
// Order: replyLock before queueLock; commandLock is never held with either.
//
// Waiting. A wait looks at once, then sleeps without queueLock until the
// thread queues another sentence or its deadline (about 2 s from its start)
// passes, and looks again: a reply is taken as soon as it is queued, and a
// stream of other sentences never moves the deadline. The thread keeps
// reading and queuing meanwhile (holding the queue for the whole wait would
// stall it, and a status poll that began on an empty queue would fail
// although the receiver reports every second). Each look takes from the queue
// what TakeQueuedReply (sentence_queue.h) gives it: a signal-status wait the
// newest "$CRMSS" (older ones are dropped, so a page shown after a while on
// another one starts from the current reading), and no wait but the one for
// an acknowledgement ever takes an acknowledgement.
//
// The read itself holds no lock: it may wait for its time-out, and a command
// must not stall behind it. It reads through the handle taken under the
// command lock; a close meanwhile makes the read fail at once (handles are
// never reused) and the pass just pauses.
//
// Stopping. RequestStop clears `running`, wakes the sleep or the pause and
// sets the open device's event mask, which ends its WaitCommEvent (at once,
// too, when the thread had not begun the wait yet); closing the port ends it
// as well. A read asks only for bytes that have arrived, but one that finds
// none (a device going away) must not wait out the port's read time-out (3 s
// on the Configure page's ports), so the first time the thread takes a newly
// opened device it bounds that device's total read time-out to
// kReadDeadline; interval and write time-outs stay as set.
//
// The queue is bounded (sentence_queue.h): nobody reads it while the user
// stays on the Configure page, and the receiver reports every second.
#include "receiver/reader_thread.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/comm/serial_device.h"
#include "platform/kernel/busy_tick.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/events.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/text.h"
#include "receiver/received_sentence.h"
#include "receiver/receiver_port.h"
#include "receiver/sentence_queue.h"
#include "serial/nmea_port.h"

namespace {

constexpr wchar_t kDoneEventName[] = L"Beacon_Reader_Thread_Done";
// Enough for a burst of a full line; a read takes only what has arrived.
constexpr DWORD kChunkBytes = 256;
constexpr DWORD kPauseMilliseconds = 100;
// Longest a read of the device may take while nothing arrives.
constexpr DWORD kReadDeadline = 200;
// The longest a reply wait lasts with nothing of its kind arriving.
constexpr DWORD kReplyWaitMs = 2000;

DWORD ReaderThreadProc(void* parameter) {
    auto* thread = static_cast<kvCBeaconReaderThread*>(parameter);
    return thread ? thread->Execute() : 0;
}

// Bounds how long one read of the device may wait, keeping the rest of its
// time-outs. A record without a total time-out, or with a longer one, gets
// kReadDeadline.
void BoundReadTimeouts(HANDLE device) {
    COMMTIMEOUTS timeouts{};
    if (!GetCommTimeouts(device, &timeouts)) return;
    std::uint64_t total = std::uint64_t{timeouts.ReadTotalTimeoutMultiplier} * kChunkBytes +
                          timeouts.ReadTotalTimeoutConstant;
    if (total != 0 && total <= kReadDeadline) return;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = kReadDeadline;
    SetCommTimeouts(device, &timeouts);
}

// A text slot filled by AssignText and released here.
class kvCOwnedText {
public:
    kvCOwnedText() = default;
    ~kvCOwnedText() { delete[] text; }
    kvCOwnedText(const kvCOwnedText&) = delete;
    kvCOwnedText& operator=(const kvCOwnedText&) = delete;

    wchar_t* text = nullptr;
};

}  // namespace

kvCBeaconReaderThread::kvCBeaconReaderThread() : kvCBeaconReaderThread(kDoneEventName) {}

kvCBeaconReaderThread::kvCBeaconReaderThread(const wchar_t* doneEventName) {
    InitializeCriticalSection(&queueLock);
    InitializeCriticalSection(&commandLock);
    InitializeCriticalSection(&replyLock);
    doneEvent = CreateEventW(nullptr, FALSE, FALSE, doneEventName);
    wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    reportEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    sentenceQueue = &queueHead;
}

kvCBeaconReaderThread::~kvCBeaconReaderThread() {
    RequestStop();
    if (threadHandle) {
        // Bounded: a pass is one bounded read and one pause, and the sleep
        // for want of a port ends at the stop request.
        WaitForThreadEnd(threadHandle, INFINITE);
        CloseHandle(threadHandle);
    }
    kvCStringList::RemoveAll(&queueHead);
    if (wake) CloseHandle(wake);
    if (reportEvent) CloseHandle(reportEvent);
    if (doneEvent) CloseHandle(doneEvent);
    DeleteCriticalSection(&replyLock);
    DeleteCriticalSection(&commandLock);
    DeleteCriticalSection(&queueLock);
}

BOOL kvCBeaconReaderThread::StartThread() {
    // Not restartable: a second start leaves the one thread alone.
    if (!threadHandle) threadHandle = CreateThread(nullptr, 0, ReaderThreadProc, this, 0, nullptr);
    return TRUE;
}

void kvCBeaconReaderThread::RequestStop() {
    running = FALSE;
    if (wake) SetEvent(wake);
    // Ends the wait for bytes; set before the wait begins, it ends it at once.
    WithCommandLock([this] {
        kvCBeaconReceiver* attached = receiver;
        auto* port = attached ? dynamic_cast<kvCReceiverPort*>(attached->inputPort) : nullptr;
        if (port && port->IsOpen()) SetCommMask(port->DeviceHandle(), EV_RXCHAR);
    });
}

DWORD kvCBeaconReaderThread::Execute() {
    ResetEvent(doneEvent);
    while (running) {
        HANDLE device = nullptr;
        {
            kvCCriticalSectionLock lock(commandLock);
            device = TakeDeviceToRead();
            awaitingPort = device == nullptr;
        }
        ++portLooks;
        if (!device) {
            WaitForSingleObject(wake, INFINITE);
            continue;
        }
        // The wait or the read failed: look again after the pause.
        if (!ReadWhenBytesArrive(device)) WaitForSingleObject(wake, kPauseMilliseconds);
    }
    SetEvent(doneEvent);
    NKDbgPrintfW(L"[DGPS] kvCBeaconReaderThread::Execute ending\n\r");
    return 0;
}

// Sleeps until the line has bytes (or the mask is set to wake it), then reads
// what is there. FALSE when the pass should be followed by the pause: the
// wait or the read failed in a way that would fail again at once.
bool kvCBeaconReaderThread::ReadWhenBytesArrive(HANDLE device) {
    DWORD events = 0;
    if (!WaitCommEvent(device, &events, nullptr)) return GetLastError() == ERROR_OPERATION_ABORTED;
    if ((events & EV_RXCHAR) == 0) return true;  // woken: look at `running` and the device again
    COMSTAT line{};
    DWORD waiting = ClearCommError(device, nullptr, &line) ? line.cbInQue : 0;
    BYTE chunk[kChunkBytes];
    // At least one byte: with none waiting the read reports why (a device gone).
    const DWORD wanted = std::clamp<DWORD>(waiting, 1, std::size(chunk));
    DWORD count = 0;
    if (ReadFile(device, chunk, wanted, &count, nullptr)) {
        if (count > 0 && bytesTap) bytesTap(chunk, count);
        if (count > 0) ProcessReceivedBytes(chunk, count);
        return count > 0;
    }
    if (GetLastError() == ERROR_DEVICE_NOT_CONNECTED) CloseLostDevice(device);
    return false;
}

void kvCBeaconReaderThread::CloseLostDevice(HANDLE device) {
    std::wstring name;
    const bool closed = WithCommandLock([&] {
        kvCBeaconReceiver* attached = receiver;
        auto* port = attached ? dynamic_cast<kvCReceiverPort*>(attached->inputPort) : nullptr;
        if (!port || port->DeviceHandle() != device) return false;
        if (port->GetDeviceName()) name = port->GetDeviceName();
        port->Close();
        return true;
    });
    if (!closed) return;
    NKDbgPrintfW(L"[DGPS] kvCBeaconReaderThread: %s closed, its device is gone (a read failed)\n", name.c_str());
    if (portLost) portLost();
}

void kvCBeaconReaderThread::SetPortLostHandler(std::function<void()> handler) { portLost = std::move(handler); }

void kvCBeaconReaderThread::SetReceivedBytesTap(std::function<void(const BYTE*, DWORD)> tap) {
    bytesTap = std::move(tap);
}

std::chrono::steady_clock::time_point kvCBeaconReaderThread::LastSignalStatus() const {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastSignalStatus.load()));
}

void kvCBeaconReaderThread::NoteSignalStatus() {
    lastSignalStatus = std::chrono::steady_clock::now().time_since_epoch().count();
}

void kvCBeaconReaderThread::WakeIfPortOpened() {
    if (!awaitingPort) return;
    kvCBeaconReceiver* attached = receiver;
    if (!attached || !attached->inputPort || !attached->inputPort->IsOpen()) return;
    awaitingPort = false;
    SetEvent(wake);
}

// Under commandLock: the attached receiver's open input device, or null.
HANDLE kvCBeaconReaderThread::TakeDeviceToRead() {
    kvCBeaconReceiver* attached = receiver;
    if (!attached || !attached->inputPort || !attached->inputPort->IsOpen()) return nullptr;
    auto* port = dynamic_cast<kvCReceiverPort*>(attached->inputPort);
    if (!port) return nullptr;
    HANDLE device = port->DeviceHandle();
    if (device != boundedDevice) {
        BoundReadTimeouts(device);
        SetCommMask(device, EV_RXCHAR);
        boundedDevice = device;
        NoteSignalStatus();  // silence counts from the opening
    }
    return device;
}

void kvCBeaconReaderThread::AttachReceiver(kvCBeaconReceiver* attached) {
    if (attached) {
        // First, so no wait ever pops the queue through the port's own wait.
        kvCCriticalSectionLock lock(replyLock);
        attached->SetReplyWait(
            [this](kvEReceivedKind wanted, kvSReceivedSentence* reply) { return AwaitReply(wanted, reply); });
    }
    kvCCriticalSectionLock lock(commandLock);
    receiver = attached;
    if (attached && attached->inputPort) {
        attached->inputPort->SetSentenceQueue(sentenceQueue);
        attached->inputPort->SetReadFromQueue(TRUE);
    }
    WakeIfPortOpened();  // a receiver attached with its port already open
}

// Called by the receiver under replyLock.
BOOL kvCBeaconReaderThread::AwaitReply(kvEReceivedKind wanted, kvSReceivedSentence* reply) {
    if (!reply) return FALSE;
    return TakeArriving(wanted, reply, std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyWaitMs));
}

BOOL kvCBeaconReaderThread::TakeArriving(kvEReceivedKind wanted, kvSReceivedSentence* reply,
                                         std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        unsigned long seen = 0;
        {
            kvCCriticalSectionLock lock(queueLock);
            if (TakeQueuedReply(sentenceQueue, wanted, reply)) return TRUE;
            seen = arrivals;
        }
        // A thread that shows the wait cursor keeps its screen alive meanwhile.
        auto until = deadline;
        if (const auto slice = kvBusyTickSlice()) until = std::min(deadline, std::chrono::steady_clock::now() + *slice);
        std::unique_lock lock(arrivalMutex);
        ++sleepingWaits;
        const bool arrived = arrivalChanged.wait_until(lock, until, [&] { return arrivals != seen; });
        --sleepingWaits;
        if (arrived) continue;
        lock.unlock();
        if (std::chrono::steady_clock::now() >= deadline) return FALSE;
        kvRunBusyTick();
    }
}

BOOL kvCBeaconReaderThread::WaitForReply(kvEReceivedKind wanted, kvSReceivedSentence* reply, DWORD timeoutMs) {
    if (!reply) return FALSE;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    kvCCriticalSectionLock lock(replyLock);
    kvCBeaconReceiver* attached = receiver;
    if (!attached || !attached->inputPort) return FALSE;
    return TakeArriving(wanted, reply, deadline);
}

BOOL kvCBeaconReaderThread::TakeQueuedAck() {
    kvSReceivedSentence reply;
    return TakeQueued(kvEReceivedKind::kAcknowledgement, &reply);
}

BOOL kvCBeaconReaderThread::TakeQueued(kvEReceivedKind wanted, kvSReceivedSentence* reply) {
    if (!reply) return FALSE;
    kvCCriticalSectionLock lock(replyLock);
    kvCBeaconReceiver* attached = receiver;
    if (!attached || !attached->inputPort) return FALSE;
    kvCCriticalSectionLock queue(queueLock);
    return TakeQueuedReply(sentenceQueue, wanted, reply);
}

void kvCBeaconReaderThread::ProcessReceivedBytes(const BYTE* bytes, DWORD count) {
    reportInChunk = false;
    assembly.ProcessReceivedBytes(
        bytes, count, [this](const wchar_t* text) { QueueSentence(text); },
        [this](const wchar_t* text) {
            if (text[0] == L'$') DropSentence(text, L"cut short by the next '$'");
        });
    // Once the whole chunk is queued: a monitor woken at the first of its
    // sentences would take the queue while the rest are still coming.
    if (reportInChunk) SetEvent(reportEvent);
}

// $CRMSS,27,18,313.0,100*4E is queued; $CRMSS,27,18,313.0,100*4A is not.
void kvCBeaconReaderThread::QueueSentence(const wchar_t* text) {
    unsigned carried = 0;
    unsigned computed = 0;
    if (CheckSentenceChecksum(text, &carried, &computed) == kvEChecksum::kBad) {
        wchar_t reason[64];
        FormatWide(reason, std::size(reason), L"checksum *%02X, the sentence's is %02X", carried, computed);
        DropSentence(text, reason);
        return;
    }
    kvSReceivedSentence parsed;
    bool badValue = false;
    kvCBeaconReceiver* attached = receiver;
    const kvSReceiverProtocol& protocol = attached ? attached->Protocol() : BeaconReceiverProtocol();
    const BOOL known = ParseReceivedSentence(protocol, text, &parsed, &badValue);
    if (badValue) {
        DropSentence(text, L"a number out of range");
        return;
    }
    const bool report = known && parsed.kind == kvEReceivedKind::kSignalStatus && parsed.complete;
    if (report) NoteSignalStatus();
    {
        kvCCriticalSectionLock lock(queueLock);
        AppendParsedSentence(sentenceQueue, text, known ? &parsed : nullptr);
        ++arrivals;
    }
    // Taken, so a wait between its look at the count and its sleep still
    // hears this; with no wait asleep there is nobody to wake.
    bool sleeping = false;
    {
        std::lock_guard lock(arrivalMutex);
        sleeping = sleepingWaits > 0;
    }
    if (sleeping) arrivalChanged.notify_all();
    if (report) reportInChunk = true;
}

void kvCBeaconReaderThread::DropSentence(const wchar_t* text, const wchar_t* reason) {
    const unsigned dropped = ++droppedSentences;
    NKDbgPrintfW(L"[DGPS] kvCBeaconReaderThread: dropped %s: %s (%u dropped)\n", SentenceName(text).c_str(),
                 reason, dropped);
}

BOOL kvCBeaconReaderThread::IsInputOpen() {
    kvCCriticalSectionLock lock(commandLock);
    kvCBeaconReceiver* attached = receiver;
    if (!attached || !attached->inputPort) return FALSE;
    return attached->inputPort->IsOpen();
}

namespace {

// The command guard: a receiver whose output port exists and is open.
kvCBeaconReceiver* CommandTarget(kvCBeaconReceiver* attached) {
    if (!attached || !attached->outputPort || !attached->outputPort->IsOpen()) return nullptr;
    return attached;
}

}  // namespace

void kvCBeaconReaderThread::DropStaleAcknowledgements() {
    kvCCriticalSectionLock lock(queueLock);
    DropQueuedAcknowledgements(sentenceQueue);
}

BOOL kvCBeaconReaderThread::TuneAutomatic(DWORD statusInterval) {
    kvCCriticalSectionLock lock(commandLock);
    kvCBeaconReceiver* target = CommandTarget(receiver);
    return target ? target->TuneAutomatic(statusInterval) : FALSE;
}

BOOL kvCBeaconReaderThread::TuneManual(double frequency, LONG bitRate, DWORD statusInterval) {
    kvCCriticalSectionLock lock(commandLock);
    kvCBeaconReceiver* target = CommandTarget(receiver);
    return target ? target->TuneManual(frequency, bitRate, statusInterval) : FALSE;
}

BOOL kvCBeaconReaderThread::RequestFullStatus() {
    kvCCriticalSectionLock lock(commandLock);
    kvCBeaconReceiver* target = CommandTarget(receiver);
    return target ? target->RequestFullStatus() : FALSE;
}

BOOL kvCBeaconReaderThread::PrepareReceiver() {
    DiscardInput();
    kvCCriticalSectionLock lock(commandLock);
    kvCBeaconReceiver* target = CommandTarget(receiver);
    return target ? target->CancelFullStatus() : FALSE;
}

void kvCBeaconReaderThread::DiscardInput() {
    kvCCriticalSectionLock lock(commandLock);
    kvCBeaconReceiver* attached = receiver;
    if (!attached || !attached->inputPort || !attached->inputPort->IsOpen()) return;
    attached->inputPort->DiscardInput();
}

BOOL kvCBeaconReaderThread::WaitForAck() {
    kvCCriticalSectionLock lock(replyLock);
    kvCBeaconReceiver* attached = receiver;
    return attached ? attached->WaitForAck() : FALSE;
}

BOOL kvCBeaconReaderThread::ReadSignalStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency,
                                             LONG* mskRate) {
    // The open test belongs under the command lock, like every open and
    // close; the wait then runs under the reply lock alone.
    if (!IsInputOpen()) return FALSE;
    kvCCriticalSectionLock lock(replyLock);
    kvCBeaconReceiver* attached = receiver;
    return attached ? attached->ReadSignalStatusReply(signalStrength, signalToNoise, frequency, mskRate) : FALSE;
}

void kvCBeaconReaderThread::ReadFullStatus(LONG* signalStrength, LONG* signalToNoise, double* frequency,
                                           LONG* mskRate, LONG* stationId) {
    kvCCriticalSectionLock lock(replyLock);
    kvCBeaconReceiver* attached = receiver;
    if (!attached) return;
    kvCOwnedText field1, field4, field6, field9, field12;
    LONG field2 = 0, field10 = 0, field13 = 0;
    attached->ReadFullStatus(&field1.text, &field2, frequency, &field4.text, mskRate, &field6.text, signalStrength,
                             signalToNoise, &field9.text, &field10, stationId, &field12.text, &field13);
}
