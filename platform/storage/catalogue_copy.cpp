#include "platform/storage/catalogue_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/kernel/debug_output.h"
#include "platform/kernel/descriptor.h"
#include "platform/kernel/text.h"
#include "platform/storage/sha256.h"

namespace {

constexpr char kCopyName[] = "/DGPSSites.csv";
constexpr char kRecordName[] = "/.DGPSSites.csv.bundled";
// Far above any catalogue a release bundles; a bigger copy is the user's.
constexpr off_t kLargestBundled = 16 * 1024 * 1024;

std::string SystemProblem(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// A plain file's bytes up to limit; nothing for anything else (a link, a
// folder, a FIFO, a file too big or unreadable).
std::optional<std::string> PlainFileBytes(const std::string& path, off_t limit) {
    kvCDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info{};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t count = ::read(file.Get(), bytes.data() + have, bytes.size() - have);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return std::nullopt;  // changed under us: not a file to judge
        have += static_cast<std::size_t>(count);
    }
    return bytes;
}

bool ListsHash(std::string_view hashes, std::string_view hash) {
    while (!hashes.empty()) {
        const std::size_t end = hashes.find('\n');
        const std::string_view line = hashes.substr(0, end);
        if (line.substr(0, hash.size()) == hash) return true;
        if (end == std::string_view::npos) break;
        hashes.remove_prefix(end + 1);
    }
    return false;
}

std::string RecordedHash(const std::string& windows) {
    std::string record = PlainFileBytes(windows + kRecordName, 4096).value_or("");
    return record.substr(0, 64);
}

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (count == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

void SyncDirectory(const std::string& directory) {
    kvCDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) ::fsync(folder.Get());
}

// Writes bytes to a private file beside target, synced, and puts it in
// place: by rename (replacing what is there) or by link (never replacing).
bool PutInPlace(const std::string& directory, const std::string& target, std::string_view bytes, bool replace,
                std::string& problem) {
    const std::string temporary = target + "." + std::to_string(::getpid()) + ".new";
    ::unlink(temporary.c_str());  // left by a killed start of an earlier process with this id
    {
        kvCDescriptor file(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
        if (file.Get() < 0) {
            problem = SystemProblem("cannot write", temporary);
            return false;
        }
        if (!WriteAll(file.Get(), bytes) || ::fsync(file.Get()) != 0) {
            problem = SystemProblem("cannot write", temporary);
            ::unlink(temporary.c_str());
            return false;
        }
    }
    bool placed = false;
    if (replace) {
        placed = ::rename(temporary.c_str(), target.c_str()) == 0;
    } else {
        placed = ::link(temporary.c_str(), target.c_str()) == 0 || errno == EEXIST;
    }
    if (!placed) problem = SystemProblem("cannot put in place", target);
    ::unlink(temporary.c_str());
    if (placed) SyncDirectory(directory);
    return placed;
}

// The record is a help for the next release, not a condition of this start.
void Record(const std::string& windows, std::string_view bundled) {
    const std::string hash = Sha256Hex(bundled);
    if (RecordedHash(windows) == hash) return;
    std::string problem;
    if (!PutInPlace(windows, windows + kRecordName, hash + "\n", true, problem))
        NKDbgPrintfW(L"[DGPS] prefix: %s\n", Utf8ToWide(problem).c_str());
}

}  // namespace

kvECatalogueCopy ExamineCatalogueCopy(const std::string& windows, std::string_view bundled,
                                      std::string_view earlierHashes) {
    const std::string copyPath = windows + kCopyName;
    struct stat info{};
    if (::lstat(copyPath.c_str(), &info) != 0 && errno == ENOENT) return kvECatalogueCopy::Missing;
    const std::optional<std::string> copy = PlainFileBytes(copyPath, kLargestBundled);
    if (!copy) return kvECatalogueCopy::Changed;
    if (*copy == bundled) return kvECatalogueCopy::Current;
    const std::string hash = Sha256Hex(*copy);
    if (ListsHash(earlierHashes, hash) || RecordedHash(windows) == hash) return kvECatalogueCopy::Earlier;
    return kvECatalogueCopy::Changed;
}

bool UpdateCatalogueCopy(const std::string& windows, std::string_view bundled, std::string_view earlierHashes,
                         std::string& problem) {
    const std::string copyPath = windows + kCopyName;
    switch (ExamineCatalogueCopy(windows, bundled, earlierHashes)) {
    case kvECatalogueCopy::Missing:
        if (!PutInPlace(windows, copyPath, bundled, false, problem)) return false;
        // Linked only when no file appeared meanwhile; record what is there.
        if (ExamineCatalogueCopy(windows, bundled, earlierHashes) == kvECatalogueCopy::Current) Record(windows, bundled);
        return true;
    case kvECatalogueCopy::Current:
        Record(windows, bundled);
        return true;
    case kvECatalogueCopy::Earlier:
        // The earlier copy still serves: a prefix that cannot be written
        // (read-only, full) starts with it as it did before.
        if (!PutInPlace(windows, copyPath, bundled, true, problem)) {
            NKDbgPrintfW(L"[DGPS] prefix: %s, the earlier catalogue stays\n", Utf8ToWide(problem).c_str());
            problem.clear();
            return true;
        }
        NKDbgPrintfW(L"[DGPS] prefix: %s was an earlier release's catalogue, replaced by the bundled one\n",
                     Utf8ToWide(copyPath).c_str());
        Record(windows, bundled);
        return true;
    case kvECatalogueCopy::Changed:
        NKDbgPrintfW(L"[DGPS] prefix: %s is not a catalogue this program wrote, kept as it is\n",
                     Utf8ToWide(copyPath).c_str());
        return true;
    }
    return true;
}
