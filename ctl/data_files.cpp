#include "ctl/data_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace ctl {

std::string DataFileText(const std::string& name, std::string_view embedded) {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::ifstream file(exe.parent_path() / ".." / "share" / "ostrel" / name, std::ios::binary);
        if (file) {
            std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (!file.bad()) return text;
        }
    }
    return std::string(embedded);
}

}  // namespace ctl
