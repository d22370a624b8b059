#include "sites/site_pool.h"

#include <algorithm>
#include <new>

namespace {

std::size_t SitesIn(const kvCLargeBlock& block) { return block.Size() / sizeof(kvCBeaconSite); }

}  // namespace

void kvCSitePool::Expect(std::size_t count) { nextBlockSites = std::clamp<std::size_t>(count, 1, kSitesPerBlock); }

kvCBeaconSite* kvCSitePool::New() {
    if (blocks.empty() || used == SitesIn(blocks.back())) {
        // A full block is a whole huge page, though the sites do not fill it to the byte.
        kvCLargeBlock block(nextBlockSites == kSitesPerBlock ? kvCLargeBlock::kBytes
                                                             : nextBlockSites * sizeof(kvCBeaconSite));
        if (!block.Data()) return nullptr;
        blocks.push_back(std::move(block));
        used = 0;
        nextBlockSites = kSitesPerBlock;  // a file that holds more than expected grows in full blocks
    }
    void* at = static_cast<kvCBeaconSite*>(blocks.back().Data()) + used;
    ++used;
    return new (at) kvCBeaconSite();
}

void kvCSitePool::Clear() {
    for (std::size_t block = 0; block < blocks.size(); ++block) {
        auto* sites = static_cast<kvCBeaconSite*>(blocks[block].Data());
        const std::size_t count = block + 1 == blocks.size() ? used : SitesIn(blocks[block]);
        for (std::size_t i = 0; i < count; ++i) sites[i].~kvCBeaconSite();
    }
    blocks.clear();
    used = 0;
    nextBlockSites = kSitesPerBlock;
}
