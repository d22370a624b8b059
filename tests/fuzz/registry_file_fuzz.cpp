// Arbitrary bytes into the registry file parser: it must not crash, and what
// it accepts must save and read back to the same keys and values, both as
// written back unchanged and with every value written anew.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/storage/registry_file.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckSameValues(const kvRegistryDocument& a, const kvRegistryDocument& b) {
    Check(a.keys.size() == b.keys.size());
    for (std::size_t k = 0; k < a.keys.size(); ++k) {
        const auto& left = a.keys[k];
        const auto& right = b.keys[k];
        Check(left.path == right.path);
        Check(left.entries.size() == right.entries.size());
        for (std::size_t e = 0; e < left.entries.size(); ++e) {
            const auto& x = left.entries[e];
            const auto& y = right.entries[e];
            Check(x.isValue == y.isValue);
            if (!x.isValue) continue;
            Check(x.name == y.name);
            Check(x.type == y.type);
            Check(x.data == y.data);
        }
    }
}

kvRegistryDocument Reparse(const std::string& text) {
    kvRegistryDocument document;
    std::string error;
    Check(ParseRegistryFile(text, document, error));
    return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kvRegistryDocument document;
    std::string error;
    if (!ParseRegistryFile(std::string_view(reinterpret_cast<const char*>(data), size), document, error)) {
        Check(!error.empty());
        return 0;
    }
    const std::string written = WriteRegistryFile(document);
    kvRegistryDocument reread = Reparse(written);
    CheckSameValues(document, reread);
    Check(WriteRegistryFile(reread) == written);

    // Every value as the program would write it after a change.
    for (auto& key : document.keys) {
        key.text.clear();
        for (auto& entry : key.entries)
            if (entry.isValue) entry.text.clear();
    }
    CheckSameValues(document, Reparse(WriteRegistryFile(document)));
    return 0;
}
