#include "ctl/data_files.h"

#include <fcntl.h>

#include <filesystem>

#include "platform/storage/bounded_file.h"

namespace ctl {

namespace {

// Data files have no bound of their own; this one only keeps the size sane.
constexpr std::size_t kLargestDataFile = std::size_t{1} << 40;

}  // namespace

std::string DataFileText(const std::string& name, std::string_view embedded) {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path path = exe.parent_path() / ".." / "share" / "ostrel" / name;
        std::string text;
        int failure = 0;
        if (ReadBoundedFile(AT_FDCWD, path.string(), kLargestDataFile, false, text, failure) == kvEBoundedRead::Read)
            return text;
    }
    return std::string(embedded);
}

}  // namespace ctl
