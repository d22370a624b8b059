#pragma once
// Memory for tables that are filled in one go (the site catalogue's sites and
// texts): in whole huge pages where the system offers them, so filling 2 MiB
// costs one page fault instead of 512, which on a virtual machine is most of
// the cost of the fill. Zeroed, like any fresh memory from the system.
#include <cstddef>

class kvCLargeBlock {
public:
    static constexpr std::size_t kBytes = std::size_t{2} << 20;  // one huge page

    // bytes up to kBytes: a smaller block, for a table that a small file
    // fills, costs only the pages it needs. Check Data(): nullptr when there
    // was no memory.
    explicit kvCLargeBlock(std::size_t bytes = kBytes);
    ~kvCLargeBlock();
    kvCLargeBlock(kvCLargeBlock&& other) noexcept;
    kvCLargeBlock& operator=(kvCLargeBlock&& other) noexcept;
    kvCLargeBlock(const kvCLargeBlock&) = delete;
    kvCLargeBlock& operator=(const kvCLargeBlock&) = delete;

    void* Data() const { return data; }
    std::size_t Size() const { return size; }

private:
    void* data = nullptr;
    std::size_t size = 0;
};
