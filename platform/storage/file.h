#pragma once
// A file opened for reading, buffered, so callers may take one byte at a time
// without a system call per byte: Read copies out of a buffer inline (64 KiB,
// or the size of a smaller file) and only goes to the system when the buffer
// is used up.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/kernel/win_types.h"

class kvCFile {
public:
    kvCFile();
    ~kvCFile();  // closes
    kvCFile(const kvCFile&) = delete;
    kvCFile& operator=(const kvCFile&) = delete;

    // A device path such as L"\\MyDevice\\DGPSSites.csv" (see prefix.h).
    // FALSE for a path that leaves the prefix, a missing file or anything but
    // a regular file (a directory, a FIFO, a device such as /dev/zero).
    BOOL Open(const wchar_t* devicePath);
    // A host path, for tools that are given a file on the command line.
    BOOL OpenHostPath(const std::string& path);
    // Bytes in memory read as a file (the bundled catalogue, fuzz input).
    // The bytes are not copied: they must outlive the open file.
    BOOL OpenMemory(std::string_view bytes);

    // Up to count bytes; 0 at the end of the file or on a read error.
    UINT Read(void* buffer, UINT count) {
        if (count != 0 && count <= bufferedCount - bufferedAt) {
            std::memcpy(buffer, buffered + bufferedAt, count);
            bufferedAt += count;
            return count;
        }
        return ReadThroughSystem(static_cast<unsigned char*>(buffer), count);
    }
    // What is buffered and not read yet, refilled from the system when none
    // is left; empty at the end of the file. Valid until the next call on
    // the file. Skip takes count of those bytes (at most their number).
    std::string_view Buffered() {
        if (bufferedAt == bufferedCount) Refill();
        return {reinterpret_cast<const char*>(buffered) + bufferedAt, bufferedCount - bufferedAt};
    }
    void Skip(std::size_t count) { bufferedAt += static_cast<UINT>(std::min<std::size_t>(count, bufferedCount - bufferedAt)); }
    // Takes bytes off the front of what is left when it begins with them
    // (a byte-order mark); TRUE when it did.
    BOOL SkipIfNext(std::string_view bytes);
    void Close();
    BOOL IsOpen() const;
    // The size of the open file (or memory) in bytes, as it was opened.
    std::uint64_t Size() const { return size; }

private:
    UINT ReadThroughSystem(unsigned char* out, UINT count);
    bool Refill();

    int descriptor = -1;
    bool memoryOpen = false;
    std::unique_ptr<unsigned char[]> storage;  // the read buffer of a host file
    UINT storageSize = 0;
    const unsigned char* buffered = nullptr;   // storage, or the bytes of OpenMemory
    UINT bufferedCount = 0;
    UINT bufferedAt = 0;
    std::uint64_t size = 0;
};
