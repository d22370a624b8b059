#include "platform/storage/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/kernel/last_error.h"
#include "platform/storage/prefix.h"

namespace {

constexpr UINT kBufferSize = 64 * 1024;
constexpr UINT kLeastBufferSize = 512;

// read() that retries on EINTR; a failure counts as the end of the file.
UINT ReadSome(int descriptor, unsigned char* out, UINT count) {
    for (;;) {
        ssize_t got = ::read(descriptor, out, count);
        if (got >= 0) return static_cast<UINT>(got);
        if (errno != EINTR) return 0;
    }
}

}  // namespace

kvCFile::kvCFile() = default;

kvCFile::~kvCFile() { Close(); }

BOOL kvCFile::Open(const wchar_t* devicePath) {
    std::string host = DevicePathToHost(devicePath);
    if (host.empty()) {
        Close();
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return OpenHostPath(host);
}

BOOL kvCFile::OpenHostPath(const std::string& path) {
    Close();
    // O_NONBLOCK only for the open itself, so a FIFO cannot hang the caller
    // before fstat shows what it is; reads are blocking again below.
    int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (opened < 0) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Only a regular file ends: a FIFO may never send, /dev/zero never stops.
    struct stat status {};
    if (::fstat(opened, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(opened);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    int flags = ::fcntl(opened, F_GETFL);
    if (flags >= 0) ::fcntl(opened, F_SETFL, flags & ~O_NONBLOCK);
    // Sized to the file, so opening a small one costs little; a file that
    // grows after the open is read in more rounds, not wrongly.
    const UINT wanted = static_cast<UINT>(
        std::clamp<std::uint64_t>(static_cast<std::uint64_t>(status.st_size) + 1, kLeastBufferSize, kBufferSize));
    if (!storage || storageSize < wanted) {
        storage = std::make_unique_for_overwrite<unsigned char[]>(wanted);
        storageSize = wanted;
    }
    descriptor = opened;
    size = static_cast<std::uint64_t>(status.st_size);
    buffered = storage.get();
    bufferedCount = 0;
    bufferedAt = 0;
    return TRUE;
}

BOOL kvCFile::OpenMemory(std::string_view bytes) {
    Close();
    if (bytes.size() > std::numeric_limits<UINT>::max()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    memoryOpen = true;
    size = bytes.size();
    buffered = reinterpret_cast<const unsigned char*>(bytes.data());
    bufferedCount = static_cast<UINT>(bytes.size());
    bufferedAt = 0;
    return TRUE;
}

bool kvCFile::Refill() {
    if (descriptor < 0) return false;
    bufferedAt = 0;
    bufferedCount = ReadSome(descriptor, storage.get(), storageSize);
    return bufferedCount != 0;
}

UINT kvCFile::ReadThroughSystem(unsigned char* out, UINT count) {
    UINT copied = 0;
    while (copied < count) {
        UINT available = bufferedCount - bufferedAt;
        if (available == 0) {
            UINT wanted = count - copied;
            if (descriptor >= 0 && wanted >= storageSize) {
                // A large read goes straight into the caller's buffer.
                UINT got = ReadSome(descriptor, out + copied, wanted);
                if (got == 0) break;
                copied += got;
                continue;
            }
            if (!Refill()) break;
            continue;
        }
        UINT take = std::min(available, count - copied);
        std::memcpy(out + copied, buffered + bufferedAt, take);
        bufferedAt += take;
        copied += take;
    }
    return copied;
}

BOOL kvCFile::SkipIfNext(std::string_view bytes) {
    if (!Buffered().starts_with(bytes)) return FALSE;
    Skip(bytes.size());
    return TRUE;
}

void kvCFile::Close() {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
    memoryOpen = false;
    buffered = nullptr;
    bufferedCount = 0;
    bufferedAt = 0;
    size = 0;
}

BOOL kvCFile::IsOpen() const { return descriptor >= 0 || memoryOpen; }
