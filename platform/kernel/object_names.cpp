#include "platform/kernel/object_names.h"

#include <cstdint>
#include <cstdio>

namespace {

// Longest encoding used as a file name as it stands (NAME_MAX is 255, and
// the mutex's owner file adds a suffix).
constexpr std::size_t kMaxPlainFileName = 200;

bool IsPlain(wchar_t c, bool first) {
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) return true;
    if (c == L'_' || c == L'-') return true;
    return c == L'.' && !first;
}

}  // namespace

std::string EncodeObjectName(std::wstring_view name) {
    if (name.empty() || name.size() > kMaxObjectNameLength) return {};
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = name[i];
        if (IsPlain(c, i == 0)) {
            out += static_cast<char>(c);
            continue;
        }
        // The character after '%' tells the width, so the encoding is one to one.
        const auto code = static_cast<std::uint32_t>(c);
        char escape[16];
        if (code <= 0xFF) {
            std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned>(code));
        } else if (code <= 0xFFFF) {
            std::snprintf(escape, sizeof escape, "%%u%04X", static_cast<unsigned>(code));
        } else {
            std::snprintf(escape, sizeof escape, "%%U%08X", static_cast<unsigned>(code));
        }
        out += escape;
    }
    return out;
}

std::string ObjectFileName(const std::string& encodedName) {
    if (encodedName.size() <= kMaxPlainFileName) return encodedName;
    // FNV-1a, 64 bits.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : encodedName) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    char out[24];
    std::snprintf(out, sizeof out, "~%016llx", static_cast<unsigned long long>(hash));
    return out;
}
