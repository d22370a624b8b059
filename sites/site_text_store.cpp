/*
 * Hands out text space from the end of the last block and starts a new block when a whole field
 * might not fit. Expect shapes only the next block made; those after it are full size. Pointers
 * from Add must not be used after Clear.
 */
#include "sites/site_text_store.h"

#include <algorithm>
#include <cwchar>

#include "sites/site_fields.h"

namespace {

constexpr std::size_t kBlockCharacters = kvCLargeBlock::kBytes / sizeof(wchar_t);

}  // namespace

void kvCSiteTextStore::Expect(std::size_t count) {
    // Never less than one field's room, which Add asks for.
    nextBlockCharacters = std::clamp(count, kSiteFieldBytes, kBlockCharacters);
}

wchar_t* kvCSiteTextStore::Room(std::size_t characters) {
    if (blocks.empty() || used + characters > blocks.back().Size() / sizeof(wchar_t)) {
        kvCLargeBlock block((nextBlockCharacters ? nextBlockCharacters : kBlockCharacters) * sizeof(wchar_t));
        if (!block.Data()) return nullptr;
        blocks.push_back(std::move(block));
        used = 0;
        nextBlockCharacters = 0;
    }
    wchar_t* at = static_cast<wchar_t*>(blocks.back().Data()) + used;
    used += characters;
    return at;
}

const wchar_t* kvCSiteTextStore::Add(const char* field) {
    // Converted in place; a field never has more characters than bytes.
    wchar_t* copy = Room(kSiteFieldBytes);
    if (!copy) return nullptr;
    // Gives back the unused tail: "Germany" keeps 8 of the 256 characters, terminator included.
    used -= kSiteFieldBytes - (SiteFieldToWide(field, copy) + 1);
    return copy;
}

void kvCSiteTextStore::Clear() {
    blocks.clear();
    used = 0;
    // Drops any pending estimate, so Expect has to come after Clear.
    nextBlockCharacters = 0;
}
