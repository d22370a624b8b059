#pragma once
// The Configuration page (dialog 133, tab "Configure"): the user picks the
// receiver's port (one port for both directions, or an input and an output
// port), tests ports, opens and closes the receiver's port, and scans for
// the ports that open. Closing the sheet ends the run here: OK saves the
// settings and stops the controller, Cancel only stops it.
#include <memory>
#include <optional>
#include <string>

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
