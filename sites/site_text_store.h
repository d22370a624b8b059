#pragma once
// The texts of the catalogue's sites, kept in a few large blocks instead of
// one heap block per text (the catalogue stores a region and country pair
// once however many sites name it). The sites point into the store (kvCBeaconSite::BorrowTexts),
// so it lives as long as they do: the catalogue clears it after its sites.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/large_block.h"

// 8-bit text keys hash as views, so a lookup by a field makes no copy.
struct kvSBytesHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view bytes) const noexcept { return std::hash<std::string_view>{}(bytes); }
};

class kvCSiteTextStore {
public:
    // A stored copy of a field's 8-bit text, as wide text; nullptr without
    // memory for it.
    const wchar_t* Add(const char* field);
    // Room for about count characters in the next block made, so a small
    // file does not pay for a block of 2 MiB.
    void Expect(std::size_t count);
    void Clear();

private:
    wchar_t* Room(std::size_t characters);

    std::vector<kvCLargeBlock> blocks;
    std::size_t used = 0;  // characters of the last block
    std::size_t nextBlockCharacters = 0;  // 0: a full block
};
