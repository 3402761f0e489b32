#pragma once
// Whether the program ran out of memory. Every failed allocation of
// operator new is seen here before std::bad_alloc is thrown, so a run whose
// steps report and go on after a failure can still tell at its end that its
// result lacks what could not be held, and keep it from being saved.
namespace lv {

// Installs the watch (once per program; later calls do nothing).
void watchMemory();
// Whether an allocation failed since the last reset.
bool memoryExhausted();
void resetMemoryExhausted();
// For memory taken without operator new (malloc, a library's allocator).
void noteMemoryExhausted();

}  // namespace lv
