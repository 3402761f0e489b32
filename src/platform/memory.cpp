#include "platform/memory.hpp"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace lv {

namespace {

std::atomic<bool> g_exhausted{false};

void onAllocationFailure() {
    g_exhausted = true;
    throw std::bad_alloc();
}

}  // namespace

void watchMemory() {
    static const bool installed = [] {
        std::set_new_handler(onAllocationFailure);
        return true;
    }();
    (void)installed;
}

bool memoryExhausted() { return g_exhausted; }
void resetMemoryExhausted() { g_exhausted = false; }
void noteMemoryExhausted() { g_exhausted = true; }

void BlockFree::operator()(void* p) const noexcept { std::free(p); }

MemoryBlock allocateBlock(std::size_t bytes, bool hugePages) {
    void* p = nullptr;
    if (bytes >= kLargeBlock) {
        bytes = (bytes + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
        p = std::aligned_alloc(kLargeBlock, bytes);
#ifdef MADV_HUGEPAGE
        if (p && hugePages) ::madvise(p, bytes, MADV_HUGEPAGE);
#else
        (void)hugePages;
#endif
    } else {
        p = std::malloc(bytes);
    }
    if (!p) {
        noteMemoryExhausted();
        throw std::bad_alloc();
    }
    return MemoryBlock(static_cast<char*>(p));
}

}  // namespace lv
