#include "platform/kernel/large_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// A mapping of kBytes aligned to kBytes, as huge pages need: map twice the
// size and give back what lies outside the aligned middle.
void* MapAligned() {
    constexpr std::size_t size = kvCLargeBlock::kBytes;
    void* mapped = ::mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + size - 1) & ~(std::uintptr_t{size} - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t end = start + 2 * size;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    void* block = reinterpret_cast<void*>(aligned);
    ::madvise(block, size, MADV_HUGEPAGE);  // a hint: without huge pages the block works all the same
    return block;
}

// A smaller block in whole pages, without huge pages: a huge page would be
// zeroed whole at its first touch.
void* MapPages(std::size_t bytes) {
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? nullptr : mapped;
}

std::size_t WholePages(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (std::max<std::size_t>(bytes, 1) + page - 1) / page * page;
}

}  // namespace

kvCLargeBlock::kvCLargeBlock(std::size_t bytes) {
    size = bytes >= kBytes ? kBytes : WholePages(bytes);
    data = size == kBytes ? MapAligned() : MapPages(size);
    if (!data) size = 0;
}

kvCLargeBlock::~kvCLargeBlock() {
    if (data) ::munmap(data, size);
}

kvCLargeBlock::kvCLargeBlock(kvCLargeBlock&& other) noexcept
    : data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0)) {}

kvCLargeBlock& kvCLargeBlock::operator=(kvCLargeBlock&& other) noexcept {
    if (this != &other) {
        if (data) ::munmap(data, size);
        data = std::exchange(other.data, nullptr);
        size = std::exchange(other.size, 0);
    }
    return *this;
}
