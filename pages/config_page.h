#pragma once
// The Configuration page (dialog 133, tab "Configure"): the user picks the
// receiver's port (one port for both directions, or an input and an output
// port), tests ports, opens and closes the receiver's port, and scans for
// the ports that open. Closing the sheet ends the run here: OK saves the
// settings and stops the controller, Cancel only stops it.
//
// A port the page opened that is closed because its device went away is
// taken back when the device returns (port_return.h): reopened, prepared and
// tuned as Open Port does, with debug lines and no message box, never while
// a message box is up, never when another process holds it by then. A port
// the user closed stays closed; Stop drops what waits.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "pages/port_return.h"
#include "pages/port_slot.h"
#include "platform/window/win_api.h"
#include "serial/string_list.h"

class kvCConfigPage {
public:
    explicit kvCConfigPage(HINSTANCE instance);
    ~kvCConfigPage();
    kvCConfigPage(const kvCConfigPage&) = delete;
    kvCConfigPage& operator=(const kvCConfigPage&) = delete;

    BOOL HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // The receiver's port was closed under the page (its device went away):
    // each slot's button shows what a press would do now.
    void OnPortClosed(WPARAM wParam, LPARAM lParam);
    // The last message box closed: reopens that waited for it are tried.
    void MessageBoxesClosed();
    // Whether the page opens the saved port as soon as it is made (--open).
    static void SetOpenAtStart(bool open);

    PROPSHEETPAGEW page{};

private:
    void InitControls(HWND dialog);
    BOOL HandleCommand(WPARAM wParam, LPARAM lParam);
    BOOL HandleNotify(HWND dialog, LPARAM lParam);

    void OnTestInput();
    void OnTestOutput();
    void OnSamePortClicked();
    void OnScanPorts();
    // Fills both lists with the ports that open now (the wait cursor shows).
    void ScanIntoLists();
    void TogglePort(kvCPortSlot& slot, HWND list, HWND openButton, HWND testButton, DWORD access);
    void TestSelectedPort(kvCPortSlot& slot, HWND list, DWORD access);
    void ClosePortAndRelabel(kvCPortSlot& slot, HWND button);
    BOOL OpenPortAndRelabel(kvCPortSlot& slot, HWND list, DWORD access, HWND button);
    // Once the receiver can be written and read, prepares and tunes it; TRUE
    // when the prepare was written and the tune acknowledged.
    BOOL PrepareAndTune();
    BOOL BothDirectionsOpen() const;
    void RelabelClosedPorts();
    void FillPortLists();
    void ShowGroupTexts(BOOL samePort);
    void EnableOutputControls(BOOL enable);
    DWORD InputAccess() const;

    // Slot 0 is the input (or the one port), 1 the output of separate ports.
    struct kvSSlotControls {
        kvCPortSlot& slot;
        HWND list;
        HWND openButton;
        HWND testButton;
        DWORD access;
    };
    kvSSlotControls SlotControls(WPARAM slot);
    // The user opened the slot's port (or the page did for them): it is to be
    // taken back if its device goes away.
    void KeepOpen(WPARAM slot);
    void ForgetPort(WPARAM slot);
    void WatchLostPort(WPARAM slot);
    void OnPortReturned(WPARAM slot, bool freshReturn);
    void OnPortGone(WPARAM slot);
    void ReopenLostPort(WPARAM slot);
    // Opens the slot's port under name without a message box; the reason
    // goes to the debug output.
    BOOL OpenUnattended(WPARAM slot, const std::wstring& name);
    void TuneUnattended();
    void OpenSavedPort();
    void DropPendingReopens();

    struct kvSKeptPort {
        bool keep = false;
        std::wstring name;
        std::string linkTarget;
        std::unique_ptr<kvCPortReturn> waiting;
        std::unique_ptr<kvCDeviceReturnThread> departure;  // the output of separate ports, while open
        bool due = false;  // a try came while a message box was up
        // Closed by a write with its device still there (a stall): not taken
        // back, unless the reader then finds the device gone.
        bool stalled = false;
    };
    std::array<kvSKeptPort, 2> kept;
    HWND dialogWindow = nullptr;

    kvCStringList* inputNames = nullptr;
    kvCStringList* outputNames = nullptr;
    std::unique_ptr<kvCPortSlot> inputSlot;
    std::unique_ptr<kvCPortSlot> outputSlot;
    std::optional<std::wstring> title;
    HINSTANCE instance;
    HWND samePortCheck = nullptr;
    HWND scanButton = nullptr;
    HWND inputGroup = nullptr;
    HWND inputList = nullptr;
    HWND inputTest = nullptr;
    HWND inputOpen = nullptr;
    HWND outputGroup = nullptr;
    HWND outputList = nullptr;
    HWND outputTest = nullptr;
    HWND outputOpen = nullptr;
};

BOOL ConfigPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
