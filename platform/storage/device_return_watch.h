#pragma once
// Waiting for a serial port's device to come back after it went away (a USB
// receiver unplugged and plugged in again), through inotify, never by polling.
//
// A port "COMn:" is the link dosdevices/comn; what it led to while it was
// open (a by-id name, a udev rule's name, /dev/ttyUSB0) is the receiver. The
// receiver is back when the port's link leads to that same path again and the
// path reaches a character device: a by-id name that now points at another
// /dev/ttyUSBn is the same receiver. A port given as a device path is back
// when that path is a character device again.
//
// Watched: the folder of the port's link (a tool may make the link again),
// the folder of what it led to, and the by-id folder. A folder that is not
// there (udev removes /dev/serial/by-id with its last device) is watched
// through its nearest ancestor until it appears.
#include <map>
#include <set>
#include <string>

// What the port's link leads to, as an absolute path ("" when the port is no
// link, or the name is no port).
std::string PortLinkTarget(const wchar_t* portName);

// Whether the port leads to its receiver (what its link led to, linkTarget,
// or for an empty one whatever it leads to) and that reaches a character device.
bool PortReachesDevice(const std::wstring& portName, const std::string& linkTarget);

class kvCDeviceReturnWatch {
public:
    // linkTarget: PortLinkTarget of the port while it was open.
    kvCDeviceReturnWatch(std::wstring portName, std::string linkTarget);
    ~kvCDeviceReturnWatch();
    kvCDeviceReturnWatch(const kvCDeviceReturnWatch&) = delete;
    kvCDeviceReturnWatch& operator=(const kvCDeviceReturnWatch&) = delete;

    // False, with why, when inotify cannot be had.
    bool Start(std::string& error);
    // Readable when something changed in a watched folder.
    int Descriptor() const { return fd; }
    // Takes what the descriptor has (without waiting), follows folders that
    // appeared, and tells whether the receiver is back.
    bool TakeChanges();
    // Whether the receiver's link or node was removed since the last call,
    // whatever is there now.
    bool TakeLeft();
    // Whether the port leads to its receiver now.
    bool Back() const;
    const std::wstring& PortName() const { return portName; }

private:
    void WatchFolders();

    std::wstring portName;
    std::string linkPath;
    std::string linkTarget;
    std::set<std::string> wanted;
    std::set<std::string> watched;
    std::map<int, std::string> folders;  // by watch descriptor
    int fd = -1;
    bool left = false;
};
