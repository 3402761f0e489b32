#include "platform/memory.hpp"

#include <atomic>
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

}  // namespace lv
