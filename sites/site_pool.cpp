#include "sites/site_pool.h"

#include <new>

kvCBeaconSite* kvCSitePool::New() {
    if (blocks.empty() || used == kSitesPerBlock) {
        kvCLargeBlock block;
        if (!block.Data()) return nullptr;
        blocks.push_back(std::move(block));
        used = 0;
    }
    void* at = static_cast<kvCBeaconSite*>(blocks.back().Data()) + used;
    ++used;
    return new (at) kvCBeaconSite();
}

void kvCSitePool::Clear() {
    for (std::size_t block = 0; block < blocks.size(); ++block) {
        auto* sites = static_cast<kvCBeaconSite*>(blocks[block].Data());
        const std::size_t count = block + 1 == blocks.size() ? used : kSitesPerBlock;
        for (std::size_t i = 0; i < count; ++i) sites[i].~kvCBeaconSite();
    }
    blocks.clear();
    used = 0;
}
