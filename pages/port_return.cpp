/*
 * Watches for a port's device coming back or going away, and counts the message boxes on screen.
 * The watch callbacks only post a message with the slot to the dialog, so the work on the port
 * stays with the dialog's thread. A failed reopen goes through TryAgainLater, which asks the same
 * watch to call again after a pause.
 */
#include "pages/port_return.h"

#include <chrono>

#include "app/beacon_manager.h"
#include "pages/config_page.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/text.h"

namespace {

// The pause before the second try; each one after doubles it.
constexpr std::chrono::milliseconds kFirstPause{250};

// Only the user-interface thread shows message boxes.
int messageBoxesShown = 0;

}  // namespace

// Members are set in the order they are declared, so portName copies name before the move for
// watch can empty it.
kvCPortReturn::kvCPortReturn(HWND dialog, WPARAM slot, std::wstring name, std::string linkTarget)
    : portName(name),
      watch(std::make_unique<kvCDeviceReturnThread>(std::move(name), std::move(linkTarget),
                                                     [dialog, slot](bool fresh) {
                                                         PostMessageW(dialog, WM_PORT_RETURNED, slot, fresh ? 1 : 0);
                                                     })) {}

bool kvCPortReturn::Start() {
    std::string error;
    if (watch->Start(error)) return true;
    NKDbgPrintfW(L"[DGPS] kvCConfigPage: %s cannot watch for the receiver's return (%s)\n", portName.c_str(),
                 MultiByteToWide(error).c_str());
    return false;
}

std::unique_ptr<kvCDeviceReturnThread> WatchDeparture(HWND dialog, WPARAM slot, const std::wstring& portName,
                                                      const std::string& linkTarget) {
    // The return callback is empty because only the departure is posted. A watch that fails to
    // start is destroyed here.
    auto watch = std::make_unique<kvCDeviceReturnThread>(
        portName, linkTarget, [](bool) {}, [dialog, slot] { PostMessageW(dialog, WM_PORT_GONE, slot, 0); });
    std::string error;
    if (watch->Start(error)) return watch;
    NKDbgPrintfW(L"[DGPS] kvCConfigPage: %s cannot watch for its device going away (%s)\n", portName.c_str(),
                 MultiByteToWide(error).c_str());
    return nullptr;
}

bool kvCPortReturn::TryAgainLater() {
    if (++failedTries >= kTries) return false;
    // The count is 1 to 4 here, giving 250, 500, 1000 and 2000 ms; the fifth failure has already
    // returned false.
    const auto pause = kFirstPause * (1 << (failedTries - 1));
    NKDbgPrintfW(L"[DGPS] kvCConfigPage: %s trying again in %lld ms\n", portName.c_str(),
                 static_cast<long long>(pause.count()));
    watch->CallAgainAfter(pause);
    return true;
}

kvCShownMessageBox::kvCShownMessageBox() { ++messageBoxesShown; }

kvCShownMessageBox::~kvCShownMessageBox() {
    // Boxes may overlap, and only the last to close tells the page. The count drops first, so
    // MessageBoxShown is already false by then.
    if (--messageBoxesShown == 0 && BeaconManager().configPage) BeaconManager().configPage->MessageBoxesClosed();
}

bool MessageBoxShown() { return messageBoxesShown > 0; }
