/*
 * Reads a whole file into a string under a size limit and turns the outcome into words. The file
 * is opened once, and the type check, the size check and the reading all use that descriptor. A
 * caller passes the outcome and error on to BoundedReadProblem; text holds the file only when the
 * outcome is Read.
 */
#include "platform/storage/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/kernel/descriptor.h"

kvEBoundedRead ReadBoundedFile(int folder, const std::string& path, std::size_t maxBytes, bool noFollow,
                               std::string& text, int& error) {
    error = 0;
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
    kvCDescriptor file(::openat(folder, path.c_str(), flags));
    if (file.Get() < 0) {
        // Saved at once, before another call can change errno.
        error = errno;
        if (error == ENOENT) return kvEBoundedRead::Missing;
        // ELOOP: a link refused by noFollow; ENXIO: a socket or a FIFO's
        // writing end alone.
        return error == ELOOP || error == ENXIO ? kvEBoundedRead::NotRegular : kvEBoundedRead::Failed;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        error = errno;
        return kvEBoundedRead::Failed;
    }
    if (!S_ISREG(info.st_mode)) return kvEBoundedRead::NotRegular;
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) return kvEBoundedRead::TooLarge;
    text.clear();
    // The spare byte lets an unchanged file reach its end without growing the buffer: 100 bytes
    // fill 100 of 101, and the next read returns 0.
    text.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        // A full buffer must grow or stop here, since a read of 0 bytes would look like the end of
        // the file.
        if (have == text.size()) {
            // Grown since fstat: read on up to the bound and one byte more.
            if (text.size() > maxBytes) return kvEBoundedRead::TooLarge;
            // Doubles, but never beyond maxBytes + 1; filling that last byte proves the file too
            // large.
            text.resize(std::min(maxBytes + 1, text.size() * 2));
        }
        const ssize_t count = ::read(file.Get(), text.data() + have, text.size() - have);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            error = errno;
            return kvEBoundedRead::Failed;
        }
        if (count == 0) break;
        have += static_cast<std::size_t>(count);
    }
    if (have > maxBytes) return kvEBoundedRead::TooLarge;
    // Cuts off the unused tail, also when the file shrank after fstat.
    text.resize(have);
    return kvEBoundedRead::Read;
}

std::string BoundedReadProblem(kvEBoundedRead outcome, int error, std::size_t maxBytes) {
    switch (outcome) {
        case kvEBoundedRead::Read:
            return {};
        case kvEBoundedRead::NotRegular:
            return "is not a regular file";
        case kvEBoundedRead::TooLarge:
            return "is larger than " + std::to_string(maxBytes) + " bytes";
        case kvEBoundedRead::Missing:
        case kvEBoundedRead::Failed:
            break;
    }
    // Missing and Failed share the system's own message for the saved errno.
    return std::strerror(error);
}
