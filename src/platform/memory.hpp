#pragma once
// Whether the program ran out of memory. Every failed allocation of
// operator new is seen here before std::bad_alloc is thrown, so a run whose
// steps report and go on after a failure can still tell at its end that its
// result lacks what could not be held, and keep it from being saved.
#include <cstddef>
#include <memory>

namespace lv {

// Memory for the big append-only stores, freed with std::free.
struct BlockFree {
    void operator()(void* p) const noexcept;
};
using MemoryBlock = std::unique_ptr<char[], BlockFree>;
inline constexpr std::size_t kLargeBlock = std::size_t{2} << 20;

// A block of at least `bytes`. One of kLargeBlock or more is a whole number
// of them and aligned to one, so that with `hugePages` the system can back it
// with huge pages (a whole tender's table then costs a few page faults, not
// thousands); a smaller one is plain malloc. Throws std::bad_alloc, and notes it.
MemoryBlock allocateBlock(std::size_t bytes, bool hugePages = true);

// Installs the watch (once per program; later calls do nothing).
void watchMemory();
// Whether an allocation failed since the last reset.
bool memoryExhausted();
void resetMemoryExhausted();
// For memory taken without operator new (malloc, a library's allocator).
void noteMemoryExhausted();

}  // namespace lv
