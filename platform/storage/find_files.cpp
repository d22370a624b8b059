// Enumeration reads the whole directory when the search starts and sorts it,
// so that the order is the same on every file system and every run, and so
// that FindNextFileW never touches the directory again (entries created or
// removed during a search neither appear twice nor break it).
#include "platform/storage/find_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"

namespace {

struct FoundEntry {
    std::string hostName;  // sort key
    std::wstring name;
    DWORD attributes;
    std::uint64_t size;
};

// One running search: the entries found at its start and the place reached in them. The mutex lets
// threads that share a handle each take a different entry.
class kvCFileSearch : public kvCKernelObject {
public:
    explicit kvCFileSearch(std::vector<FoundEntry> found) : entries(std::move(found)) {}

    BOOL Next(WIN32_FIND_DATAW* findData) {
        std::lock_guard lock(mutex);
        if (at >= entries.size()) {
            SetLastError(ERROR_NO_MORE_FILES);
            return FALSE;
        }
        const FoundEntry& entry = entries[at++];
        findData->dwFileAttributes = entry.attributes;
        // A size of 5368709120 bytes (5 GiB) becomes high 1 and low 1073741824.
        findData->nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
        findData->nFileSizeLow = static_cast<DWORD>(entry.size & 0xFFFFFFFFu);
        std::copy(entry.name.begin(), entry.name.end(), findData->cFileName);
        // There is room for the terminator because DeviceName lets through only names shorter than
        // MAX_PATH.
        findData->cFileName[entry.name.size()] = L'\0';
        return TRUE;
    }

private:
    std::mutex mutex;
    std::vector<FoundEntry> entries;
    std::size_t at = 0;
};

bool SameLetter(wchar_t a, wchar_t b) {
    return std::towlower(static_cast<wint_t>(a)) == std::towlower(static_cast<wint_t>(b));
}

// "*" any run of characters, "?" one character, others without regard to case.
bool MatchesMask(const std::wstring& name, const std::wstring& mask) {
    // "*.*" also takes names without a dot, as on Windows; the matching below would insist on one.
    if (mask == L"*" || mask == L"*.*") return true;
    std::size_t n = 0, m = 0;
    // Where the latest star stood in the mask, and where in the name the text after it was last
    // tried.
    std::size_t starMask = std::wstring::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == L'?' || (mask[m] != L'*' && SameLetter(mask[m], name[n])))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == L'*') {
            // A star first stands for nothing and grows only when what follows does not fit.
            starMask = m++;
            starName = n;
        } else if (starMask != std::wstring::npos) {
            // The star takes one more character and the rest of the mask is tried again. For
            // "*.txt" and "a.b.txt", the dot at 1 fits but "b" does not, so the star grows until
            // it holds "a.b" and the second dot fits. Going back to the latest star is enough, as
            // a longer run for an earlier one opens no new match.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == L'*') ++m;
    // The name is used up, so the rest of the mask must match nothing: "abc*" fits "abc", "abc?"
    // does not.
    return m == mask.size();
}

// The wide name of a host entry, or nothing when it cannot stand in a device
// path: it must come back to the same bytes, hold no '\' and fit cFileName.
bool DeviceName(const char* hostName, std::wstring& name) {
    std::string bytes(hostName);
    name = Utf8ToWide(bytes);
    if (WideToUtf8(name) != bytes) return false;
    if (name.find(L'\\') != std::wstring::npos) return false;
    return name.size() < MAX_PATH;
}

DWORD AttributesOf(int directory, const char* name, std::uint64_t& size, bool& exists) {
    struct stat status {};
    // Looks at the entry itself, so a link that leads nowhere still exists and is listed.
    exists = ::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists) return 0;
    // For a link this is the length of the path it holds, not the size of its target.
    size = static_cast<std::uint64_t>(status.st_size);
    if (S_ISLNK(status.st_mode)) {
        DWORD attributes = FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target {};
        // This second look follows the link; if it fails, the entry stays a plain reparse point.
        if (::fstatat(directory, name, &target, 0) == 0 && S_ISDIR(target.st_mode))
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
        return attributes;
    }
    if (S_ISDIR(status.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    // Goes by the owner's write bit alone, not by whether this process may write.
    return (status.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

std::vector<FoundEntry> ListMatches(const std::string& hostDirectory, const std::wstring& mask) {
    std::vector<FoundEntry> found;
    int descriptor = ::open(hostDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened gives an empty list, which FindFirstFileW reports as file not
    // found.
    if (descriptor < 0) return found;
    // From here the stream owns the descriptor and closes it; only when fdopendir fails must it be
    // closed by hand.
    std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(descriptor));
    if (!directory) {
        ::close(descriptor);
        return found;
    }
    while (const dirent* entry = ::readdir(directory.get())) {
        std::string_view hostName = entry->d_name;
        if (hostName == "." || hostName == "..") continue;
        std::wstring name;
        // The mask is checked before the attributes, which saves a system call for names that do
        // not match.
        if (!DeviceName(entry->d_name, name) || !MatchesMask(name, mask)) continue;
        std::uint64_t size = 0;
        bool exists = false;
        // Looked up relative to the open folder, so renaming that folder meanwhile does no harm.
        DWORD attributes = AttributesOf(descriptor, entry->d_name, size, exists);
        if (!exists) continue;  // removed while we looked
        found.push_back({std::string(hostName), std::move(name), attributes, size});
    }
    // Ordered by the bytes of the host name, so "B.txt" comes before "a.txt".
    std::sort(found.begin(), found.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return a.hostName < b.hostName; });
    return found;
}

}  // namespace

HANDLE FindFirstFileW(const wchar_t* pattern, WIN32_FIND_DATAW* findData) {
    if (!pattern || !findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::wstring path(pattern);
    // Splits at the last separator of either kind: "\Dir\*.csv" gives folder "\Dir" and mask
    // "*.csv". Wildcards therefore work in the last part only.
    std::size_t separator = path.find_last_of(L"\\/");
    std::wstring directory = separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
    std::wstring mask = separator == std::wstring::npos ? path : path.substr(separator + 1);
    std::string hostDirectory = DevicePathToHost(directory.c_str());
    // A pattern that ends in a separator has no mask and finds nothing.
    if (mask.empty() || hostDirectory.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<FoundEntry> found = ListMatches(hostDirectory, mask);
    if (found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<kvCFileSearch>(std::move(found));
    // Cannot fail, as the list is not empty. The first entry is taken before the handle exists, so
    // FindNextFileW begins with the second.
    search->Next(findData);
    HANDLE handle = RegisterHandle(search);
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* findData) {
    auto object = LookupHandleAs<kvCFileSearch>(search);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return object->Next(findData);
}

BOOL FindClose(HANDLE search) {
    // Checked first so that a handle which is not a search is refused rather than closed.
    if (!LookupHandleAs<kvCFileSearch>(search)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(search);
}
