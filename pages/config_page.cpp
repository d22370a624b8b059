#include "pages/config_page.h"

#include <iterator>

#include "app/beacon_manager.h"
#include "app/user_text.h"
#include "app/wait_cursor.h"
#include "pages/page_support.h"
#include "platform/kernel/text.h"
#include "res/resource_ids.h"

namespace {

void SetButtonText(HWND button, UINT id, const wchar_t* builtIn) { SetWindowTextW(button, LoadUserText(id, builtIn)); }

void ShowOpenLabel(HWND button) { SetButtonText(button, IDS_OPEN_PORT, L"Open Port"); }
void ShowCloseLabel(HWND button) { SetButtonText(button, IDS_CLOSE_PORT, L"Close Port"); }

}  // namespace

kvCConfigPage::kvCConfigPage(HINSTANCE instance) : title(LoadPageTitle(IDS_CONFIGURE_TITLE)), instance(instance) {
    FillPageRecord(page, this->instance, IDD_CONFIGURATION, title, ConfigPageProc);
}

kvCConfigPage::~kvCConfigPage() {
    kvCStringList::RemoveAll(&inputNames);
    kvCStringList::RemoveAll(&outputNames);
}

BOOL ConfigPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return ForwardToPage(BeaconManager().configPage, dialog, message, wParam, lParam);
}

BOOL kvCConfigPage::HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitControls(dialog);
        return FALSE;
    case WM_COMMAND:
        return HandleCommand(wParam, lParam);
    case WM_NOTIFY:
        return HandleNotify(lParam);
    default:
        return FALSE;
    }
}

BOOL kvCConfigPage::HandleCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    HWND control = reinterpret_cast<HWND>(lParam);
    if (!control) return FALSE;
    if (control == inputTest) {
        OnTestInput();
    } else if (control == outputTest) {
        OnTestOutput();
    } else if (control == samePortCheck) {
        OnSamePortClicked();
    } else if (control == outputOpen) {
        TogglePort(*outputSlot, outputList, outputOpen, outputTest, GENERIC_WRITE);
    } else if (control == inputOpen) {
        TogglePort(*inputSlot, inputList, inputOpen, inputTest, InputAccess());
    } else if (control == scanButton) {
        OnScanPorts();
    } else {
        return FALSE;
    }
    return TRUE;
}

BOOL kvCConfigPage::HandleNotify(LPARAM lParam) {
    kvCBeaconManager& manager = BeaconManager();
    switch (NotificationCode(lParam)) {
    case PSN_SETACTIVE:
        manager.activePage = kConfigurationActive;
        break;
    case PSN_APPLY:
        manager.SaveRegistrySettings();
        manager.Stop();
        PostQuitMessage(0);
        break;
    case PSN_RESET:
        manager.Stop();
        PostQuitMessage(0);
        break;
    default:
        return FALSE;
    }
    AcceptNotification(lParam);
    return TRUE;
}

DWORD kvCConfigPage::InputAccess() const {
    return IsChecked(samePortCheck) ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
}

void kvCConfigPage::ShowGroupTexts(BOOL samePort) {
    if (samePort) {
        SetWindowTextW(inputGroup, LoadUserText(IDS_INPUT_OUTPUT_PORT, L"Input and Output Port"));
        SetWindowTextW(outputGroup, L"");
    } else {
        SetWindowTextW(inputGroup, LoadUserText(IDS_INPUT_PORT, L"Input Port"));
        SetWindowTextW(outputGroup, LoadUserText(IDS_OUTPUT_PORT, L"Output Port"));
    }
}

void kvCConfigPage::EnableOutputControls(BOOL enable) {
    EnableWindow(outputTest, enable);
    EnableWindow(outputOpen, enable);
    EnableWindow(outputList, enable);
}

void kvCConfigPage::InitControls(HWND dialog) {
    samePortCheck = GetDlgItem(dialog, IDC_SAME_PORT);
    scanButton = GetDlgItem(dialog, IDC_SCAN_PORTS);
    inputGroup = GetDlgItem(dialog, IDC_INPUT_GROUP);
    inputList = GetDlgItem(dialog, IDC_INPUT_LIST);
    inputTest = GetDlgItem(dialog, IDC_TEST_INPUT);
    inputOpen = GetDlgItem(dialog, IDC_OPEN_INPUT);
    outputGroup = GetDlgItem(dialog, IDC_OUTPUT_GROUP);
    outputList = GetDlgItem(dialog, IDC_OUTPUT_LIST);
    outputTest = GetDlgItem(dialog, IDC_TEST_OUTPUT);
    outputOpen = GetDlgItem(dialog, IDC_OPEN_OUTPUT);

    SetChecked(samePortCheck, TRUE);
    ShowGroupTexts(TRUE);
    EnableOutputControls(FALSE);
    EnableWindow(inputTest, TRUE);
    EnableWindow(inputOpen, TRUE);
    EnableWindow(inputList, TRUE);

    SendMessageW(inputList, CB_RESETCONTENT, 0, 0);
    SendMessageW(outputList, CB_RESETCONTENT, 0, 0);
    kvCStringList::RemoveAll(&inputNames);
    kvCStringList::RemoveAll(&outputNames);
    for (int number = 1; number <= 9; ++number) {
        wchar_t name[16];
        FormatWide(name, std::size(name), L"COM%d:", number);
        kvCStringList::Append(&inputNames, name);
        kvCStringList::Append(&outputNames, name);
    }

    kvCBeaconManager& manager = BeaconManager();
    inputSlot = std::make_unique<kvCPortSlot>(manager.receiver.inputPort, &manager.readerThread);
    outputSlot = std::make_unique<kvCPortSlot>(manager.receiver.outputPort, &manager.readerThread);
    FillPortLists();

    ShowOpenLabel(inputOpen);
    ShowOpenLabel(outputOpen);
}

void kvCConfigPage::FillPortLists() {
    const wchar_t* saved = BeaconManager().receiver.inputPort ? BeaconManager().receiver.inputPort->GetDeviceName()
                                                               : nullptr;
    FillComboFromList(inputList, inputNames, saved);
    FillComboFromList(outputList, outputNames, saved);
}

void kvCConfigPage::TestSelectedPort(kvCPortSlot& slot, HWND list, DWORD access) {
    std::wstring name = ComboSelectedText(list);
    BOOL opened = slot.TestPort(name.c_str(), kBeaconLine, access);
    ShowPortMessage(opened ? IDS_PORT_TEST_OK : IDS_PORT_OPEN_FAILED, access);
}

void kvCConfigPage::OnTestInput() {
    kvCWaitCursor busy(BeaconManager());
    TestSelectedPort(*inputSlot, inputList, InputAccess());
}

void kvCConfigPage::OnTestOutput() {
    kvCWaitCursor busy(BeaconManager());
    TestSelectedPort(*outputSlot, outputList, GENERIC_WRITE);
}

void kvCConfigPage::ClosePortAndRelabel(kvCPortSlot& slot, HWND button) {
    if (!slot.IsPortOpen()) return;
    slot.ClosePort();
    ShowOpenLabel(button);
}

BOOL kvCConfigPage::OpenPortAndRelabel(kvCPortSlot& slot, HWND list, DWORD access, HWND button) {
    if (slot.IsPortOpen()) return FALSE;
    std::wstring name = ComboSelectedText(list);
    if (!slot.OpenPort(name.c_str(), kBeaconLine, access)) return FALSE;
    ShowCloseLabel(button);
    return TRUE;
}

void kvCConfigPage::PrepareAndTune() {
    kvCBeaconManager& manager = BeaconManager();
    if (IsReceiverPortOpen(manager.receiver.outputPort) && manager.PrepareReceiver()) manager.Tune(1);
}

void kvCConfigPage::TogglePort(kvCPortSlot& slot, HWND list, HWND openButton, HWND testButton, DWORD access) {
    if (slot.IsPortOpen()) {
        ClosePortAndRelabel(slot, openButton);
        ShowPortMessage(IDS_PORT_CLOSED_FOR, access);
        EnableWindow(testButton, TRUE);
    } else if (OpenPortAndRelabel(slot, list, access, openButton)) {
        {
            kvCWaitCursor busy(BeaconManager());
            PrepareAndTune();
        }
        ShowPortMessage(IDS_BEACON_CONNECTED, access);
        EnableWindow(testButton, FALSE);
    } else {
        ShowPortMessage(IDS_PORT_OPEN_FAILED, access);
        EnableWindow(testButton, TRUE);
    }
}

void kvCConfigPage::OnSamePortClicked() {
    BOOL samePort = IsChecked(samePortCheck);
    ShowGroupTexts(samePort);
    if (inputSlot->IsPortOpen()) {
        // Reopen the one port under the mode just chosen.
        if (samePort) {
            ClosePortAndRelabel(*outputSlot, outputOpen);
            ClosePortAndRelabel(*inputSlot, inputOpen);
            // The output slot's close closed the one port both slots share,
            // so the input button still reads "Close Port": a failed reopen
            // must not leave it so.
            if (!OpenPortAndRelabel(*inputSlot, inputList, GENERIC_READ | GENERIC_WRITE, inputOpen))
                ShowOpenLabel(inputOpen);
            PrepareAndTune();
        } else {
            ClosePortAndRelabel(*inputSlot, inputOpen);
            ClosePortAndRelabel(*outputSlot, outputOpen);
            OpenPortAndRelabel(*inputSlot, inputList, GENERIC_READ, inputOpen);
        }
    } else {
        ClosePortAndRelabel(*outputSlot, outputOpen);
    }
    EnableOutputControls(!samePort);
}

void kvCConfigPage::OnScanPorts() {
    kvCWaitCursor busy(BeaconManager());
    SendMessageW(inputList, CB_RESETCONTENT, 0, 0);
    SendMessageW(outputList, CB_RESETCONTENT, 0, 0);
    kvCStringList::RemoveAll(&inputNames);
    kvCStringList::RemoveAll(&outputNames);

    // A snapshot under the command lock: a failed write on a worker thread
    // may close the port meanwhile.
    kvCBeaconManager& manager = BeaconManager();
    kvCSerialPort* current = manager.receiver.inputPort;
    std::wstring currentName;
    BOOL currentOpen = FALSE;
    DWORD currentAccess = 0;
    if (current) {
        manager.readerThread.WithCommandLock([&] {
            if (current->GetDeviceName()) currentName = current->GetDeviceName();
            currentOpen = current->IsOpen();
            currentAccess = current->GetAccess();
            return 0;
        });
    }
    ScanPorts(currentName.c_str(), currentOpen, currentAccess, &inputNames, &outputNames);
    FillPortLists();
}
