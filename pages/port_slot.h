#pragma once
// A port slot ties one slot of the Configuration page (input or output) to
// the receiver's serial port: it opens, closes and tests ports for that slot.
// Beside it: discovery of the ports "COM1:" to "COM9:" that open for reading
// or writing, the filling of a drop-down list with port names, and the port
// messages with their access-mode words ("Beacon connected for reading.").
//
// The receiver's port is shared with the reader thread, which reads it and
// sends commands under its command lock. A slot opens and closes the port
// under that same lock, so no read or command meets a port halfway through
// an open or a close, and no read ever sees a handle the slot has closed.
#include <span>

#include "platform/comm/serial_device.h"
#include "platform/window/win_api.h"
#include "receiver/reader_thread.h"
#include "serial/beacon_line.h"
#include "serial/port_probe.h"
#include "serial/serial_port.h"
#include "serial/string_list.h"

class kvCPortSlot {
public:
    // guard: the reader thread whose command lock covers open and close of
    // the port; none for a port that no worker thread uses.
    explicit kvCPortSlot(kvCSerialPort* port, kvCBeaconReaderThread* guard = nullptr);
    kvCPortSlot(const kvCPortSlot&) = delete;
    kvCPortSlot& operator=(const kvCPortSlot&) = delete;

    BOOL OpenPort(const wchar_t* name, const kvSLineSettings& line, DWORD access);
    void ClosePort();
    BOOL IsPortOpen() const;
    const wchar_t* GetDeviceName() const;
    // Opens and closes a port of that name on a temporary object of its own;
    // the slot's port is not touched.
    BOOL TestPort(const wchar_t* name, const kvSLineSettings& line, DWORD access) const;

private:
    template <typename Action>
    auto Guarded(Action action) const {
        return guard ? guard->WithCommandLock(action) : action();
    }

    kvCSerialPort* port;
    COMMTIMEOUTS timeouts;
    kvCBeaconReaderThread* guard;
};

// Loads each access-mode word ("reading", "writing", "reading and writing",
// "access") not loaded yet; a word that fails stays absent until the next try.
void LoadAccessWords();
// The word for an access mode; empty text when it is absent.
const wchar_t* AccessWord(DWORD access);

// Shows string stringId formatted with the access-mode word, and secondLine
// below it when given; nothing when the string cannot be loaded.
void ShowPortMessage(UINT stringId, DWORD access, const wchar_t* secondLine = nullptr);

// One of the program's own ports, as a scan must know it.
struct kvSHeldPort {
    const wchar_t* name;
    BOOL open;
    DWORD access;
};

// Fills the lists (either may be null) with the ports that open for reading
// and for writing, in number order. The program's own ports (one, or the
// input and the output of separate ports), when open, are listed under the
// access mode they are open with, without a probe.
void ScanPorts(std::span<const kvSHeldPort> held, kvCStringList** readList, kvCStringList** writeList);
void ScanPorts(const wchar_t* currentName, BOOL currentOpen, DWORD currentAccess, kvCStringList** readList,
               kvCStringList** writeList);

// Refills a drop-down list with the names and selects nameToSelect (exact,
// letter case ignored), or the first item when it is not there.
void FillComboFromList(HWND list, const kvCStringList* names, const wchar_t* nameToSelect);
