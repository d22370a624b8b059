/*
 * Opens, closes, tests and lists serial ports, and words the messages about them. A kvCPortSlot
 * runs its open, close and state calls through Guarded, while TestPort and ScanPorts work on a
 * separate probe object. ScanPorts tries each name for reading and writing together, then for one
 * of them, and its lists can fill a drop-down list through FillComboFromList. The access words in
 * the messages are shared by all slots; LoadAccessWords must have run before AccessWord can give
 * anything but empty text.
 */
#include "pages/port_slot.h"

#include <cwchar>
#include <iterator>
#include <optional>
#include <string>

#include "app/beacon_manager.h"
#include "app/user_text.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/text.h"
#include "res/resource_ids.h"

namespace {

// The mode is matched as a whole and not bit by bit, so reading and writing together needs a row
// of its own.
struct kvSAccessWord {
    DWORD access;
    UINT stringId;
};
// The last row is the word for any other access mode.
constexpr kvSAccessWord kAccessWords[] = {
    {GENERIC_READ, IDS_ACCESS_READ},
    {GENERIC_WRITE, IDS_ACCESS_WRITE},
    {GENERIC_READ | GENERIC_WRITE, IDS_ACCESS_READ_WRITE},
    {0, IDS_ACCESS_OTHER},
};

// Loaded once for the whole run and shared by all slots.
std::optional<std::wstring> accessWords[std::size(kAccessWords)];

// Null equals nothing, not even another null. The comparison is exact, so a held port must be
// named like the scan's names, with the colon, as in COM3:.
bool NamesEqual(const wchar_t* a, const wchar_t* b) { return a && b && std::wcscmp(a, b) == 0; }

// The program's own port counts as openable with exactly the mode it is open
// with; without exactMode, whether one of them is open under the name at all.
bool HeldWith(const wchar_t* name, std::span<const kvSHeldPort> held, DWORD access, bool exactMode = true) {
    // An entry that is not open is passed over even if its name matches. A port held for reading
    // alone does not match a request for both modes.
    for (const kvSHeldPort& port : held)
        if (port.open && (!exactMode || port.access == access) && NamesEqual(port.name, name)) return true;
    return false;
}

// A port that refused reading and writing together may still take one of them.
bool MayOpenWithLessAccess(DWORD error) {
    // With these errors the port is absent, taken or refuses its settings, which asking for less
    // access would not change. Others, such as access denied, let the scan go on to a single mode.
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_INVALID_PARAMETER:
        case ERROR_SHARING_VIOLATION:
        case ERROR_DEVICE_NOT_CONNECTED:
            return false;
        default:
            return true;
    }
}

}  // namespace

kvCPortSlot::kvCPortSlot(kvCSerialPort* port, kvCBeaconReaderThread* guard)
    : port(port), timeouts(kBeaconPortTimeouts), guard(guard) {
    // The words are loaded from the controller's module, so its instance must be set before the
    // first slot is made.
    LoadAccessWords();
}

BOOL kvCPortSlot::OpenPort(const wchar_t* name, const kvSLineSettings& line, DWORD access) {
    if (!port) return FALSE;
    return Guarded([&] {
        // The call gets a pointer to a local copy, so the slot's own timeouts stay as they are
        // whatever it does with them.
        COMMTIMEOUTS slotTimeouts = timeouts;
        return port->OpenWithTimeouts(name, line.baudRate, line.parity, line.byteSize, line.stopBits,
                                      access, &slotTimeouts);
    });
}

void kvCPortSlot::ClosePort() {
    if (!port) return;
    Guarded([&] { return port->Close(); });
}

BOOL kvCPortSlot::IsPortOpen() const {
    if (!port) return FALSE;
    return Guarded([&] { return port->IsOpen(); });
}

const wchar_t* kvCPortSlot::GetDeviceName() const { return port ? port->GetDeviceName() : nullptr; }

// Works on a port object of its own, so the slot's port keeps its state.
BOOL kvCPortSlot::TestPort(const wchar_t* name, const kvSLineSettings& line, DWORD access) const {
    kvCSerialPort probe(name, line.baudRate, line.parity, line.byteSize, line.stopBits, access);
    return ProbePort(probe, name, access, line);
}

void LoadAccessWords() {
    for (std::size_t i = 0; i < std::size(kAccessWords); ++i) {
        // A loaded word is kept, which also keeps the pointers AccessWord has given out valid. A
        // word that failed to load is tried again when the next slot is made.
        if (accessWords[i]) continue;
        wchar_t word[64];
        if (LoadStringW(BeaconManager().instance, kAccessWords[i].stringId, word, static_cast<int>(std::size(word))))
            accessWords[i] = word;
    }
}

const wchar_t* AccessWord(DWORD access) {
    // Starts at the catch-all row, which the loop leaves out, so a mode that matches no other row
    // keeps it.
    std::size_t row = std::size(kAccessWords) - 1;
    for (std::size_t i = 0; i + 1 < std::size(kAccessWords); ++i)
        if (kAccessWords[i].access == access) row = i;
    return accessWords[row] ? accessWords[row]->c_str() : L"";
}

void ShowPortMessage(UINT stringId, DWORD access, const wchar_t* secondLine) {
    const wchar_t* format = LoadUserText(stringId, nullptr);
    // Without the format text nothing is shown, not even the second line.
    if (!format) return;
    wchar_t text[256];
    FormatWide(text, std::size(text), format, AccessWord(access));
    std::wstring shown = text;
    // Added after formatting, so a percent sign in the reason is plain text and its length is not
    // bound by the buffer.
    if (secondLine) shown += std::wstring(L"\n") + secondLine;
    ShowUserMessage(shown.c_str());
}

void ScanPorts(const wchar_t* currentName, BOOL currentOpen, DWORD currentAccess, kvCStringList** readList,
               kvCStringList** writeList) {
    // A port that is not open can be passed as well: HeldWith ignores it and the scan probes its
    // name like the others.
    const kvSHeldPort current{currentName, currentOpen, currentAccess};
    ScanPorts(std::span(&current, 1), readList, writeList);
}

void ScanPorts(std::span<const kvSHeldPort> held, kvCStringList** readList, kvCStringList** writeList) {
    // Old entries go first, so a repeated scan does not list a port twice. Either list may be null
    // when the caller does not want it.
    if (readList) kvCStringList::RemoveAll(readList);
    if (writeList) kvCStringList::RemoveAll(writeList);
    if (!readList && !writeList) return;

    const kvSLineSettings& line = kBeaconLine;
    kvCSerialPort probe(L"", line.baudRate, line.parity, line.byteSize, line.stopBits,
                        GENERIC_READ | GENERIC_WRITE);
    auto opensWith = [&](const wchar_t* name, DWORD access) {
        // Held ports are looked up before probing, because a serial port that is already open
        // refuses a second open, even from the same program.
        return HeldWith(name, held, access) || ProbePort(probe, name, access);
    };

    // Only COM1: to COM9: are tried; ports with higher numbers are not listed.
    for (int number = 1; number <= 9; ++number) {
        wchar_t name[16];
        FormatWide(name, std::size(name), L"COM%d:", number);
        if (opensWith(name, GENERIC_READ | GENERIC_WRITE)) {
            NKDbgPrintfW(L"[DGPS] ScanPorts: %s opens for reading and writing\n", name);
            if (writeList) kvCStringList::Append(writeList, name);
            if (readList) kvCStringList::Append(readList, name);
            continue;
        }
        // The failed open has logged its reason; one mode alone fails the
        // same way unless the reason was the access asked for (or the port
        // is our own, held with one mode).
        const bool ours = HeldWith(name, held, 0, false);
        // GetLastError must still hold the failed probe's error, so no call that could change it
        // may come before this line; HeldWith only compares. For a port of our own the error is
        // not asked for.
        if (!ours && !MayOpenWithLessAccess(GetLastError())) continue;
        kvCQuietDebugOutput quiet;
        // A port that opens for reading is not tried for writing, as both together have just
        // failed. Our own port held for writing alone fails here and is found by the next test.
        if (readList && opensWith(name, GENERIC_READ)) {
            kvCStringList::Append(readList, name);
            continue;
        }
        if (writeList && opensWith(name, GENERIC_WRITE)) kvCStringList::Append(writeList, name);
    }
}

void FillComboFromList(HWND list, const kvCStringList* names, const wchar_t* nameToSelect) {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const kvCStringList* node = names; node; node = node->next)
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(node->text));
    // With no names the list is left empty and without a selection.
    if (SendMessageW(list, CB_GETCOUNT, 0, 0) <= 0) return;
    // The search from -1 covers the whole list and ignores case.
    LRESULT index = nameToSelect ? SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(nameToSelect))
                                 : CB_ERR;
    // With no name given, or one that is no longer listed, the first entry is selected.
    if (index == CB_ERR) index = 0;
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
