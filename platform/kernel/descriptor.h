#pragma once
// An open file descriptor that is closed at the end of its scope unless it
// was released to a new owner.
#include <unistd.h>

class kvCDescriptor {
public:
    explicit kvCDescriptor(int descriptor) : descriptor(descriptor) {}
    ~kvCDescriptor() {
        if (descriptor >= 0) ::close(descriptor);
    }
    kvCDescriptor(const kvCDescriptor&) = delete;
    kvCDescriptor& operator=(const kvCDescriptor&) = delete;
    int Get() const { return descriptor; }
    int Release() {
        int released = descriptor;
        descriptor = -1;
        return released;
    }

private:
    int descriptor;
};
