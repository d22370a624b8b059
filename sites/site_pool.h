#pragma once
// The catalogue's sites, made in large blocks: a heap block each would cost
// a header per site and a page fault every few dozen, which is most of the
// time a 100,000-site file takes to load. The first block is sized to the
// file when the catalogue says how many sites it may hold, so a small file
// does not pay for a block of 2 MiB.
#include <vector>

#include "platform/kernel/large_block.h"
#include "sites/beacon_site.h"

class kvCSitePool {
public:
    kvCSitePool() = default;
    ~kvCSitePool() { Clear(); }
    kvCSitePool(const kvCSitePool&) = delete;
    kvCSitePool& operator=(const kvCSitePool&) = delete;

    // Room for about count sites in the next block made (at most a full one).
    void Expect(std::size_t count);
    // A fresh site that lives until Clear; nullptr without memory.
    kvCBeaconSite* New();
    // Destroys every site made.
    void Clear();

private:
    static constexpr std::size_t kSitesPerBlock = kvCLargeBlock::kBytes / sizeof(kvCBeaconSite);
    std::vector<kvCLargeBlock> blocks;
    std::size_t used = 0;  // sites of the last block
    std::size_t nextBlockSites = kSitesPerBlock;
};
