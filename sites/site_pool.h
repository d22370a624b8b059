#pragma once
// The catalogue's sites, made in large blocks: a heap block each would cost
// a header per site and a page fault every few dozen, which is most of the
// time a 100,000-site file takes to load.
#include <vector>

#include "platform/kernel/large_block.h"
#include "sites/beacon_site.h"

class kvCSitePool {
public:
    kvCSitePool() = default;
    ~kvCSitePool() { Clear(); }
    kvCSitePool(const kvCSitePool&) = delete;
    kvCSitePool& operator=(const kvCSitePool&) = delete;

    // A fresh site that lives until Clear; nullptr without memory.
    kvCBeaconSite* New();
    // Destroys every site made.
    void Clear();

private:
    static constexpr std::size_t kSitesPerBlock = kvCLargeBlock::kBytes / sizeof(kvCBeaconSite);
    std::vector<kvCLargeBlock> blocks;
    std::size_t used = 0;  // sites of the last block
};
