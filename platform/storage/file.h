#pragma once
// A file opened for reading, buffered, so callers may take one byte at a time
// without a system call per byte.
#include <string>

#include "platform/kernel/win_types.h"

class kvCFile {
public:
    kvCFile();
    ~kvCFile();  // closes
    kvCFile(const kvCFile&) = delete;
    kvCFile& operator=(const kvCFile&) = delete;

    // A device path such as L"\\MyDevice\\DGPSSites.csv" (see prefix.h).
    BOOL Open(const wchar_t* devicePath);
    // A host path, for tools that are given a file on the command line.
    BOOL OpenHostPath(const std::string& path);
    // Up to count bytes; 0 at the end of the file or on a read error.
    UINT Read(void* buffer, UINT count);
    void Close();
    BOOL IsOpen() const;

private:
    int descriptor = -1;
    unsigned char* buffer = nullptr;
    UINT bufferedCount = 0;
    UINT bufferedAt = 0;
};
