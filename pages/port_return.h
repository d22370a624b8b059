#pragma once
// A receiver's port that was closed because its device went away, waiting
// on the Configure page for the device to come back: the watch (on a thread
// of its own, which posts WM_PORT_RETURNED to the page's dialog) and the
// reopen tries made since the device last came back. The page itself
// reopens, on its own thread, through its own port operations.
//
// Beside it, the count of message boxes up: the page never reopens while
// one is shown, and is told when the last one closes.
#include <memory>
#include <string>

#include "platform/storage/device_return_thread.h"
#include "platform/window/win_api.h"

// Posted to the Configure page's dialog: wParam the slot (0 input, 1 output),
// lParam 1 when the device has just come back, 0 for a try after a pause.
constexpr UINT WM_PORT_RETURNED = WM_USER + 0x100;
// Posted to the Configure page's dialog once it is made, when the saved port
// is to be opened at start.
constexpr UINT WM_OPEN_SAVED_PORT = WM_USER + 0x101;
// Posted to the Configure page's dialog: the device of the open port of slot
// wParam went away (its link leads to it no more).
constexpr UINT WM_PORT_GONE = WM_USER + 0x102;

// Watches an open port for its device going away, for a port that nothing
// reads (the output of separate ports: the reader notices only the input's
// loss). Null, with the reason in the debug output, when it cannot watch.
std::unique_ptr<kvCDeviceReturnThread> WatchDeparture(HWND dialog, WPARAM slot, const std::wstring& portName,
                                                      const std::string& linkTarget);

class kvCPortReturn {
public:
    // Reopen tries after one return, the first included.
    static constexpr int kTries = 5;

    kvCPortReturn(HWND dialog, WPARAM slot, std::wstring name, std::string linkTarget);
    kvCPortReturn(const kvCPortReturn&) = delete;
    kvCPortReturn& operator=(const kvCPortReturn&) = delete;

    // False, with the reason in the debug output, when the watch cannot run.
    bool Start();
    const std::wstring& PortName() const { return portName; }
    // The device came back: the tries are counted afresh.
    void Returned() { failedTries = 0; }
    // A try failed: another after a growing pause, or (false) none, until
    // the device goes and comes back again.
    bool TryAgainLater();
    int FailedTries() const { return failedTries; }

private:
    std::wstring portName;
    int failedTries = 0;
    std::unique_ptr<kvCDeviceReturnThread> watch;  // last: its thread goes first
};

// Marks a message box as shown for its scope.
class kvCShownMessageBox {
public:
    kvCShownMessageBox();
    ~kvCShownMessageBox();
    kvCShownMessageBox(const kvCShownMessageBox&) = delete;
    kvCShownMessageBox& operator=(const kvCShownMessageBox&) = delete;
};
bool MessageBoxShown();
