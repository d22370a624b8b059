/*
 * Runs the configuration page: its dialog procedure forwards each message to the page object,
 * which tests, opens, closes and scans the receiver's ports. Two slots do the port work, one for
 * the input or the single port and one for a separate output, and each has a record of what should
 * be taken back if its device goes away. A press on an open button and an unattended reopen both
 * end in the same prepare-and-tune step, which acts only when both directions are open. Watches
 * report back as posted messages, so ports, buttons and records are changed while the dialog
 * handles a message. The receiver is shared with the reader thread, so switching its mode and
 * taking a snapshot of its ports are done under that thread's command lock.
 */
#include "pages/config_page.h"

#include <iterator>
#include <string>

#include "app/beacon_manager.h"
#include "app/user_text.h"
#include "app/wait_cursor.h"
#include "pages/page_support.h"
#include "pages/port_failure.h"
#include "platform/comm/port_holder.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/text.h"
#include "platform/storage/device_return_watch.h"
#include "platform/storage/serial_by_id.h"
#include "res/resource_ids.h"

namespace {

void SetButtonText(HWND button, UINT id, const wchar_t* builtIn) { SetWindowTextW(button, LoadUserText(id, builtIn)); }

void ShowOpenLabel(HWND button) { SetButtonText(button, IDS_OPEN_PORT, L"Open Port"); }
void ShowCloseLabel(HWND button) { SetButtonText(button, IDS_CLOSE_PORT, L"Close Port"); }

void ShowSaveFailure(const std::wstring& reason) {
    wchar_t text[512];
    FormatWide(text, std::size(text), LoadUserText(IDS_SETTINGS_NOT_SAVED, L"Settings could not be saved: %s"),
               reason.c_str());
    ShowUserMessage(text);
}

// Read once per dialog, in InitControls, so it has to be set before the page's WM_INITDIALOG to
// have an effect.
bool openAtStart = false;

// Searching from -1 covers the whole list. A name that is not in it leaves the selection alone;
// passing CB_ERR on to CB_SETCURSEL would clear it instead.
void SelectName(HWND list, const std::wstring& name) {
    const LRESULT index = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(name.c_str()));
    if (index != CB_ERR) SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

}  // namespace

void kvCConfigPage::SetOpenAtStart(bool open) { openAtStart = open; }

kvCConfigPage::kvCConfigPage(HINSTANCE instance) : title(LoadPageTitle(IDS_CONFIGURE_TITLE)), instance(instance) {
    FillPageRecord(page, this->instance, IDD_CONFIGURATION, title, ConfigPageProc);
}

kvCConfigPage::~kvCConfigPage() {
    // The name lists are plain pointers with no owner of their own, so they are released here; the
    // slots and watches release themselves.
    kvCStringList::RemoveAll(&inputNames);
    kvCStringList::RemoveAll(&outputNames);
}

// A dialog procedure is a free function without an object, so the page is found through the
// manager.
BOOL ConfigPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return ForwardToPage(BeaconManager().configPage, dialog, message, wParam, lParam);
}

BOOL kvCConfigPage::HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitControls(dialog);
        // For WM_INITDIALOG, FALSE does not mean unhandled: it tells the dialog manager not to set
        // the default keyboard focus.
        return FALSE;
    case WM_COMMAND:
        return HandleCommand(wParam, lParam);
    case WM_NOTIFY:
        return HandleNotify(dialog, lParam);
    case WM_PORT_RETURNED:
        // A nonzero lParam marks a new return of the device; MessageBoxesClosed posts 0 for a try
        // that was only put off.
        OnPortReturned(wParam, lParam != 0);
        return TRUE;
    case WM_OPEN_SAVED_PORT:
        OpenSavedPort();
        return TRUE;
    case WM_PORT_GONE:
        OnPortGone(wParam);
        return TRUE;
    default:
        return FALSE;
    }
}

// Buttons are told apart by window handle, not by control id. BN_CLICKED is 0, which is also the
// high word of a menu command, so the null check on the handle is needed as well.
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

BOOL kvCConfigPage::HandleNotify(HWND dialog, LPARAM lParam) {
    kvCBeaconManager& manager = BeaconManager();
    switch (NotificationCode(lParam)) {
    case PSN_SETACTIVE:
        manager.activePage = kConfigurationActive;
        break;
    case PSN_APPLY: {
        std::wstring failure;
        // Saving comes first because it is the one step that can refuse: until it succeeds no
        // port, watch or thread has been touched, and the sheet can carry on as before.
        if (!manager.SaveRegistrySettings(&failure)) {
            // The sheet stays open, so the user can make room and press OK
            // again, or cancel; the controller goes on running.
            ShowSaveFailure(failure);
            RefuseApply(dialog);
            // Leaves before AcceptNotification, which would otherwise answer a notification that
            // has just been refused.
            return TRUE;
        }
        DropPendingReopens();
        manager.Stop();
        PostQuitMessage(0);
        break;
    }
    case PSN_RESET:
        DropPendingReopens();
        manager.Stop();
        PostQuitMessage(0);
        break;
    default:
        return FALSE;
    }
    AcceptNotification(lParam);
    return TRUE;
}

// Follows the check box as it is now, so a caller that changes the mode gets the new access
// without passing it on. Checked gives read and write, cleared gives read only.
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

// The output controls are usable only with separate ports, so callers pass the negation of the
// same-port setting.
void kvCConfigPage::EnableOutputControls(BOOL enable) {
    EnableWindow(outputTest, enable);
    EnableWindow(outputOpen, enable);
    EnableWindow(outputList, enable);
}

// Handles are fetched first because every later step sends to them. The page mirrors the
// receiver's current mode and ports; it does not change them.
void kvCConfigPage::InitControls(HWND dialog) {
    dialogWindow = dialog;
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

    // Separate ports when the settings name two.
    kvCBeaconManager& manager = BeaconManager();
    const BOOL samePort = manager.receiver.samePort;
    SetChecked(samePortCheck, samePort);
    ShowGroupTexts(samePort);
    EnableOutputControls(!samePort);
    EnableWindow(inputTest, TRUE);
    EnableWindow(inputOpen, TRUE);
    EnableWindow(inputList, TRUE);

    // The combo boxes and the name lists behind them are both emptied, so initialising again does
    // not list the same names twice.
    SendMessageW(inputList, CB_RESETCONTENT, 0, 0);
    SendMessageW(outputList, CB_RESETCONTENT, 0, 0);
    kvCStringList::RemoveAll(&inputNames);
    kvCStringList::RemoveAll(&outputNames);
    // Offers COM1: to COM9: until the user scans; whether these ports exist is not checked here.
    for (int number = 1; number <= 9; ++number) {
        wchar_t name[16];
        FormatWide(name, std::size(name), L"COM%d:", number);
        kvCStringList::Append(&inputNames, name);
        kvCStringList::Append(&outputNames, name);
    }

    // The output slot's port is the output of separate ports; with one port
    // its controls are disabled and the input slot's port goes both ways.
    inputSlot = std::make_unique<kvCPortSlot>(manager.receiver.inputPort, &manager.readerThread);
    outputSlot = std::make_unique<kvCPortSlot>(manager.receiver.separateOutput, &manager.readerThread);
    FillPortLists();

    ShowOpenLabel(inputOpen);
    ShowOpenLabel(outputOpen);
    // Once the sheet is up, so the page shows what the open does.
    if (openAtStart) PostMessageW(dialog, WM_OPEN_SAVED_PORT, 0, 0);
}

// Both callers empty the combo boxes first. When the receiver's input and output are the same port
// object, both lists select the same name; a missing port is passed as nullptr.
void kvCConfigPage::FillPortLists() {
    // Each list selects its own port's name, so OK saves what was there.
    const kvCBeaconReceiver& receiver = BeaconManager().receiver;
    FillComboFromList(inputList, inputNames, receiver.inputPort ? receiver.inputPort->GetDeviceName() : nullptr);
    FillComboFromList(outputList, outputNames, receiver.outputPort ? receiver.outputPort->GetDeviceName() : nullptr);
}

// Opens nothing for keeps: neither the button labels nor the kept records change. The last error
// is read right after the failed test, before another call can replace it.
void kvCConfigPage::TestSelectedPort(kvCPortSlot& slot, HWND list, DWORD access) {
    std::wstring name = ComboSelectedText(list);
    if (slot.TestPort(name.c_str(), kBeaconLine, access)) {
        ShowPortMessage(IDS_PORT_TEST_OK, access);
    } else {
        ShowPortFailure(access, name.c_str(), GetLastError());
    }
}

void kvCConfigPage::OnTestInput() {
    kvCWaitCursor busy(BeaconManager());
    TestSelectedPort(*inputSlot, inputList, InputAccess());
}

void kvCConfigPage::OnTestOutput() {
    kvCWaitCursor busy(BeaconManager());
    TestSelectedPort(*outputSlot, outputList, GENERIC_WRITE);
}

// Does nothing for a closed port. The test button and the kept record are left to the caller,
// because a close by the user and a lost device treat them differently.
void kvCConfigPage::ClosePortAndRelabel(kvCPortSlot& slot, HWND button) {
    if (!slot.IsPortOpen()) return;
    slot.ClosePort();
    ShowOpenLabel(button);
}

// Also FALSE when the slot is already open, and then no new last error is set. The callers check
// or close the slot first, so FALSE means to them that OpenPort failed; the button then keeps its
// label.
BOOL kvCConfigPage::OpenPortAndRelabel(kvCPortSlot& slot, HWND list, DWORD access, HWND button) {
    if (slot.IsPortOpen()) return FALSE;
    std::wstring name = ComboSelectedText(list);
    if (!slot.OpenPort(name.c_str(), kBeaconLine, access)) return FALSE;
    ShowCloseLabel(button);
    return TRUE;
}

// Asks the receiver rather than the slots: with one port the output slot stays closed although
// that port is open both ways.
BOOL kvCConfigPage::BothDirectionsOpen() const {
    const kvCBeaconReceiver& receiver = BeaconManager().receiver;
    return IsReceiverPortOpen(receiver.inputPort) && IsReceiverPortOpen(receiver.outputPort);
}

// FALSE covers three cases: a direction is closed, the prepare failed, or the tune was not
// acknowledged. Callers tell the first from the others by asking BothDirectionsOpen again
// afterwards, as a failed write may have closed a port meanwhile.
BOOL kvCConfigPage::PrepareAndTune() {
    kvCBeaconManager& manager = BeaconManager();
    if (!BothDirectionsOpen() || !manager.PrepareReceiver()) return FALSE;
    // Without a saved frequency and rate there is nothing to tune to but the
    // receiver's own search; OK then saves that mode.
    if (manager.tuneMode != kTuneAutomatic) {
        kvSSiteView site = ReadCurrentSite();
        // Both values are needed: a frequency of 0.0 with a rate of 100 switches to automatic, and
        // so does a valid frequency with a rate of 0. The negated comparison also catches a
        // frequency that is not a number.
        if (!(site.frequency > 0.0) || site.mskRate == 0) manager.tuneMode = kTuneAutomatic;
    }
    return manager.Tune(1);
}

// One press either closes or opens, depending on the slot's state and not on the button's label.
void kvCConfigPage::TogglePort(kvCPortSlot& slot, HWND list, HWND openButton, HWND testButton, DWORD access) {
    const WPARAM index = &slot == outputSlot.get() ? 1 : 0;
    if (slot.IsPortOpen()) {
        // Forgotten before it is closed, so the close the user asked for is not taken for a lost
        // device and undone by a reopen.
        ForgetPort(index);
        ClosePortAndRelabel(slot, openButton);
        ShowPortMessage(IDS_PORT_CLOSED_FOR, access);
        EnableWindow(testButton, TRUE);
        return;
    }
    if (!OpenPortAndRelabel(slot, list, access, openButton)) {
        // Saved at once, because reading the list's text below sends window messages that may
        // change the last error.
        const DWORD error = GetLastError();
        ShowPortFailure(access, ComboSelectedText(list).c_str(), error);
        EnableWindow(testButton, TRUE);
        return;
    }
    EnableWindow(testButton, FALSE);
    // Recorded before the receiver is written to: if that write closes the port,
    // RelabelClosedPorts looks only at kept ports and would otherwise not wait for the device.
    KeepOpen(index);
    // One of two separate ports: the receiver is prepared once both are open.
    if (!BothDirectionsOpen()) {
        ShowPortMessage(IDS_PORT_TEST_OK, access);
        return;
    }
    BOOL answered;
    {
        // The inner scope ends the wait cursor before a message box opens.
        kvCWaitCursor busy(BeaconManager());
        answered = PrepareAndTune();
    }
    RelabelClosedPorts();
    // The prepare or tune may have closed the port again; the test button must then be usable, as
    // for any closed port.
    if (!slot.IsPortOpen()) EnableWindow(testButton, TRUE);
    if (answered) {
        ShowPortMessage(IDS_BEACON_CONNECTED, access);
        return;
    }
    // A copy: the message loads its own text into the same shared buffer.
    const std::wstring why = UnpreparedReceiverReason(BothDirectionsOpen());
    // An unanswered receiver does not undo the open: the user is told that the port opened and why
    // the receiver is not ready.
    ShowPortMessage(IDS_PORT_TEST_OK, access, why.c_str());
}

void kvCConfigPage::OnPortClosed(WPARAM, LPARAM) {
    // The slots are created in InitControls, and the functions called below dereference both of
    // them.
    if (!inputSlot || !outputSlot) return;  // no dialog yet
    // The reader closes the input's port when its device went away.
    if (kept[0].keep && !kept[0].waiting && !inputSlot->IsPortOpen()) WatchLostPort(0);
    RelabelClosedPorts();
    if (!inputSlot->IsPortOpen()) EnableWindow(inputTest, TRUE);
    // With one port the output's test button stays disabled, although its slot is closed.
    if (!outputSlot->IsPortOpen() && !IsChecked(samePortCheck)) EnableWindow(outputTest, TRUE);
}

void kvCConfigPage::OnSamePortClicked() {
    BOOL samePort = IsChecked(samePortCheck);
    ShowGroupTexts(samePort);
    // The user chose ports anew: nothing lost is taken back under the old mode.
    ForgetPort(0);
    ForgetPort(1);
    // The output of separate ports closes either way: checked, the input's
    // port goes both ways; cleared, the output is opened on its own slot.
    ClosePortAndRelabel(*outputSlot, outputOpen);
    // Remembered now, because the next line closes the port and the decision to reopen comes after
    // the mode change.
    const BOOL inputWasOpen = inputSlot->IsPortOpen();
    ClosePortAndRelabel(*inputSlot, inputOpen);
    kvCBeaconManager& manager = BeaconManager();
    // The reader thread works with the same receiver, so the mode changes under its command lock,
    // and only after both slots are closed.
    manager.readerThread.WithCommandLock([&] { manager.receiver.SetSamePort(samePort); });
    // Reopen the input's port under the mode just chosen; one port is then
    // open both ways and the receiver is tuned, while separate ports wait
    // for the output's.
    if (inputWasOpen) {
        // InputAccess sees the box as just clicked, so checking it reopens the port for reading
        // and writing. If the open fails, the button keeps its open label and PrepareAndTune below
        // returns at once.
        if (OpenPortAndRelabel(*inputSlot, inputList, InputAccess(), inputOpen)) KeepOpen(0);
        if (samePort) PrepareAndTune();
        RelabelClosedPorts();
    }
    EnableOutputControls(!samePort);
}

// A write that fails closes its port (serial_port.cpp), so after writing to
// the receiver a button may name a port that is closed by now.
void kvCConfigPage::RelabelClosedPorts() {
    if (!inputSlot->IsPortOpen()) ShowOpenLabel(inputOpen);
    if (!outputSlot->IsPortOpen()) ShowOpenLabel(outputOpen);
    // A write that failed closed its port: taken back when its device went
    // away, left closed when the device is still there (the write stalled).
    for (WPARAM index : {WPARAM{0}, WPARAM{1}}) {
        kvSKeptPort& port = kept[index];
        // Skips a port the user closed, one already waited for, one already found stalled and one
        // that is still open. What is left is a kept port that closed without the user asking.
        if (!port.keep || port.waiting || port.stalled || SlotControls(index).slot.IsPortOpen()) continue;
        if (!PortReachesDevice(port.name, port.linkTarget)) {
            WatchLostPort(index);
            continue;
        }
        NKDbgPrintfW(L"[DGPS] kvCConfigPage: %s closed with its device still there; not reopened\n",
                     port.name.c_str());
        // Keeps later calls from examining and logging the same close again. KeepOpen and
        // ForgetPort clear the mark.
        port.stalled = true;
    }
}

void kvCConfigPage::OnScanPorts() {
    {
        kvCWaitCursor busy(BeaconManager());
        ScanIntoLists();
    }
    // An empty list says nothing by itself; the user learns what to try next.
    if (!inputNames && !outputNames)
        ShowUserMessage(L"No serial port was found. Plug the receiver in, check that you may open it (the dialout "
                        L"group), and scan again.");
}

void kvCConfigPage::ScanIntoLists() {
    SendMessageW(inputList, CB_RESETCONTENT, 0, 0);
    SendMessageW(outputList, CB_RESETCONTENT, 0, 0);
    kvCStringList::RemoveAll(&inputNames);
    kvCStringList::RemoveAll(&outputNames);
    LinkNewSerialPorts();

    // A snapshot under the command lock: a failed write on a worker thread
    // may close a port meanwhile.
    kvCBeaconManager& manager = BeaconManager();
    // These strings own the names that the held entries point to, so they have to outlive the
    // ScanPorts call.
    std::wstring names[2];
    kvSHeldPort held[2]{};
    std::size_t count = 0;
    manager.readerThread.WithCommandLock([&] {
        const kvCBeaconReceiver& receiver = manager.receiver;
        // The output, when it is a port of its own.
        const kvCSerialPort* ports[] = {receiver.inputPort,
                                        receiver.outputPort == receiver.inputPort ? nullptr : receiver.outputPort};
        for (const kvCSerialPort* port : ports) {
            if (!port) continue;
            // Copied while the lock is held, so the text stays valid whatever happens to the port
            // afterwards.
            if (port->GetDeviceName()) names[count] = port->GetDeviceName();
            held[count] = {nullptr, port->IsOpen(), port->GetAccess()};
            ++count;
        }
        return 0;
    });
    // The pointers are set once all names are stored. With one port for both directions the second
    // entry of the array is null, so count is 1 and the span below covers a single entry.
    for (std::size_t i = 0; i < count; ++i) held[i].name = names[i].c_str();
    ScanPorts(std::span(held, count), &inputNames, &outputNames);
    FillPortLists();
}

// Any number but 1 gives the input, so handlers that take the slot from a message reject values
// above 1 first. The result refers to the slot itself, which must exist by then.
kvCConfigPage::kvSSlotControls kvCConfigPage::SlotControls(WPARAM slot) {
    if (slot == 1) return {*outputSlot, outputList, outputOpen, outputTest, GENERIC_WRITE};
    return {*inputSlot, inputList, inputOpen, inputTest, InputAccess()};
}

// Call it only after a successful open: it takes the name from the slot and starts the record
// afresh, ending any wait, put-off try or stall mark from before.
void kvCConfigPage::KeepOpen(WPARAM slot) {
    kvSKeptPort& port = kept[slot];
    const wchar_t* name = SlotControls(slot).slot.GetDeviceName();
    port.keep = true;
    port.name = name ? name : L"";
    // The receiver is what the port's link leads to now (a by-id name, say).
    port.linkTarget = PortLinkTarget(port.name.c_str());
    port.waiting.reset();
    port.due = false;
    port.stalled = false;
    port.departure.reset();
    // Only the separate output gets this watch. The reader notices when the input's device goes
    // away, but an output that is only written to would show it no earlier than the next write.
    if (slot == 1) port.departure = WatchDeparture(dialogWindow, slot, port.name, port.linkTarget);
}

// The name and link target may stay, since nothing acts on them while keep is false, and KeepOpen
// writes them anew.
void kvCConfigPage::ForgetPort(WPARAM slot) {
    kvSKeptPort& port = kept[slot];
    port.keep = false;
    port.waiting.reset();
    port.due = false;
    port.stalled = false;
    port.departure.reset();
}

// The port must be closed by now. The record stays kept, and a non-null waiting is what marks it
// as lost from here on.
void kvCConfigPage::WatchLostPort(WPARAM slot) {
    kvSKeptPort& port = kept[slot];
    port.departure.reset();
    NKDbgPrintfW(L"[DGPS] kvCConfigPage: %s the receiver went away; waiting for it to come back\n",
                 port.name.c_str());
    port.waiting = std::make_unique<kvCPortReturn>(dialogWindow, slot, port.name, port.linkTarget);
    // If the watch cannot start, nothing would ever report the return, so the port is given up and
    // left for the user to open.
    if (!port.waiting->Start()) ForgetPort(slot);
}

// A return message still in the queue finds no waiting object afterwards and is ignored, so no
// port is reopened while the run ends.
void kvCConfigPage::DropPendingReopens() {
    for (kvSKeptPort& port : kept) {
        if (port.waiting)
            NKDbgPrintfW(L"[DGPS] kvCConfigPage: %s no longer waiting for the receiver (the run ends)\n",
                         port.name.c_str());
        port.waiting.reset();
        port.due = false;
        port.departure.reset();  // Stop closes the port
    }
}

void kvCConfigPage::MessageBoxesClosed() {
    for (WPARAM slot : {WPARAM{0}, WPARAM{1}}) {
        if (!kept[slot].due) continue;
        // Cleared before posting, so one put-off try leads to one message; OnPortReturned sets it
        // again if another box is up by then.
        kept[slot].due = false;
        PostMessageW(dialogWindow, WM_PORT_RETURNED, slot, 0);
    }
}

void kvCConfigPage::OnPortGone(WPARAM slot) {
    // No departure watch means the message was posted before the port was forgotten or already
    // found lost.
    if (slot > 1 || !kept[slot].departure) return;
    kvSSlotControls controls = SlotControls(slot);
    // The state may have changed while the message was queued, so the port is closed only if it is
    // still open and its name no longer reaches the same device.
    if (!controls.slot.IsPortOpen() || PortReachesDevice(kept[slot].name, kept[slot].linkTarget)) return;
    NKDbgPrintfW(L"[DGPS] kvCConfigPage: %s its device is gone; port closed\n", kept[slot].name.c_str());
    ClosePortAndRelabel(controls.slot, controls.openButton);
    EnableWindow(controls.testButton, TRUE);
    WatchLostPort(slot);
}

void kvCConfigPage::OnPortReturned(WPARAM slot, bool freshReturn) {
    if (slot > 1) return;
    kvSKeptPort& port = kept[slot];
    // A message posted before the reopen was dropped, or the run ended.
    if (!port.waiting || !BeaconManager().running) return;
    // Noted even when a message box puts off the reopen, since the later message from
    // MessageBoxesClosed does not count as a new return.
    if (freshReturn) port.waiting->Returned();
    if (MessageBoxShown()) {
        NKDbgPrintfW(L"[DGPS] kvCConfigPage: %s the receiver is back; reopening once the message box is closed\n",
                     port.name.c_str());
        port.due = true;
        return;
    }
    ReopenLostPort(slot);
}

// Ends in one of four ways: the port is open and no longer waited for, it is left to another
// process, a further try is arranged, or the tries are used up and the wait goes on for the next
// return.
void kvCConfigPage::ReopenLostPort(WPARAM slot) {
    kvSKeptPort& port = kept[slot];
    if (SlotControls(slot).slot.IsPortOpen()) {
        port.waiting.reset();
        return;
    }
    DWORD holder = kvGetPortLockHolder(port.name.c_str());
    if (holder == 0) {
        NKDbgPrintfW(L"[DGPS] kvCConfigPage: %s the receiver is back; reopening its port\n", port.name.c_str());
        // On success KeepOpen has already destroyed port.waiting, so the code below, which uses
        // it, must not be reached.
        if (OpenUnattended(slot, port.name)) {
            TuneUnattended();
            return;
        }
        // Another process may have taken the port between the first look and the open. If no
        // holder is found now either, it counts as an ordinary failed try.
        if (GetLastError() == ERROR_SHARING_VIOLATION) holder = kvGetPortLockHolder(port.name.c_str());
    }
    if (holder != 0) {
        // Another program took the port meanwhile: it is left to it.
        NKDbgPrintfW(L"[DGPS] kvCConfigPage: %s process %lu (%s) holds the port now; it is left to it\n",
                     port.name.c_str(), static_cast<unsigned long>(holder),
                     MultiByteToWide(kvGetProcessName(holder)).c_str());
        ForgetPort(slot);
        return;
    }
    // A FALSE answer does not end the wait: the waiting object stays, so plugging the receiver in
    // again can still lead to a reopen.
    if (!port.waiting->TryAgainLater())
        NKDbgPrintfW(L"[DGPS] kvCConfigPage: %s not reopened after %d tries; waiting for the receiver to be "
                     L"plugged in again\n",
                     port.name.c_str(), port.waiting->FailedTries());
}

BOOL kvCConfigPage::OpenUnattended(WPARAM slot, const std::wstring& name) {
    kvSSlotControls controls = SlotControls(slot);
    if (!controls.slot.OpenPort(name.c_str(), kBeaconLine, controls.access)) {
        const DWORD error = GetLastError();
        NKDbgPrintfW(L"[DGPS] kvCConfigPage: %s cannot open the port for %s: %s\n", name.c_str(),
                     AccessWord(controls.access), PortFailureReason(name.c_str(), error).c_str());
        // Looking up the reason and logging may change the last error, which ReopenLostPort tests
        // for a sharing violation.
        SetLastError(error);
        return FALSE;
    }
    // The user may have picked another name while the port was lost; the list goes back to the one
    // that was really opened.
    SelectName(controls.list, name);
    ShowCloseLabel(controls.openButton);
    EnableWindow(controls.testButton, FALSE);
    KeepOpen(slot);
    NKDbgPrintfW(L"[DGPS] kvCConfigPage: %s port open for %s\n", name.c_str(), AccessWord(controls.access));
    return TRUE;
}

// The counterpart of the end of TogglePort, with the result going to the debug output. The line
// names the input's port even when it was the output that came back.
void kvCConfigPage::TuneUnattended() {
    if (!BothDirectionsOpen()) return;  // the other of separate ports is still closed
    BOOL answered;
    {
        kvCWaitCursor busy(BeaconManager());
        answered = PrepareAndTune();
    }
    // As after any write to the receiver, the buttons are brought in line first, and a port lost
    // during the tune goes back to waiting.
    RelabelClosedPorts();
    const std::wstring result =
        answered ? std::wstring(L"the receiver is prepared and tuned") : UnpreparedReceiverReason(BothDirectionsOpen());
    NKDbgPrintfW(L"[DGPS] kvCConfigPage: %s %s\n", kept[0].name.c_str(), result.c_str());
}

void kvCConfigPage::OpenSavedPort() {
    NKDbgPrintfW(L"[DGPS] kvCConfigPage: opening the saved port at start\n");
    // A port that is already open counts as opened and is not opened again. If the input fails,
    // the output is still tried, so one missing device does not keep the other port closed.
    const BOOL inputOpened = inputSlot->IsPortOpen() || OpenUnattended(0, ComboSelectedText(inputList));
    const BOOL outputOpened =
        IsChecked(samePortCheck) || outputSlot->IsPortOpen() || OpenUnattended(1, ComboSelectedText(outputList));
    // With separate ports, one success is not enough to tune; the opened port stays open and the
    // user can open the other by hand.
    if (inputOpened && outputOpened) TuneUnattended();
}
