// SPDX-License-Identifier: MIT
#include "platform/large_tables.h"

#include <cstdlib>
#include <sys/mman.h>

namespace xasm {

namespace {

size_t roundedToHugePages(size_t bytes) { return (bytes + HUGE_PAGE_SIZE - 1) / HUGE_PAGE_SIZE * HUGE_PAGE_SIZE; }

}  // namespace

void* allocateLargeTable(size_t bytes)
{
    if (bytes < HUGE_PAGE_SIZE) return ::operator new(bytes);
    size_t rounded = roundedToHugePages(bytes);
    if (rounded < bytes) throw std::bad_alloc();
    void* storage = std::aligned_alloc(HUGE_PAGE_SIZE, rounded);
    if (!storage) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the table works as before.
    ::madvise(storage, rounded, MADV_HUGEPAGE);
#endif
    return storage;
}

void freeLargeTable(void* storage, size_t bytes) noexcept
{
    if (bytes < HUGE_PAGE_SIZE)
        ::operator delete(storage);
    else
        std::free(storage);
}

}  // namespace xasm
