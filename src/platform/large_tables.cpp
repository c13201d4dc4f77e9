// SPDX-License-Identifier: MIT
#include "platform/large_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace xasm {

namespace {

bool isLarge(size_t bytes) { return bytes >= HUGE_PAGE_SIZE; }

// From this size on a table is mapped by itself, so that its pages are
// fresh ones, zero: a table that needs its bytes zero is not cleared.
constexpr size_t MAPPED_SIZE = size_t {128} << 10;

bool isMapped(size_t bytes) { return bytes >= MAPPED_SIZE; }

size_t mappedBytes(size_t bytes)
{
    size_t rounded = (bytes + HUGE_PAGE_SIZE - 1) / HUGE_PAGE_SIZE * HUGE_PAGE_SIZE;
    if (rounded < bytes) throw std::bad_alloc();
    return rounded;
}

// Only advice: without huge pages the table works as before.
void adviseHugePages(void* storage, size_t mapped)
{
#ifdef MADV_HUGEPAGE
    ::madvise(storage, mapped, MADV_HUGEPAGE);
#else
    (void)storage;
    (void)mapped;
#endif
}

// `mapped` bytes (a multiple of HUGE_PAGE_SIZE) of fresh memory at an
// address that is a multiple of HUGE_PAGE_SIZE, so that each of its huge
// pages is one entry of the page table: a larger range is asked for, and
// what lies before and after the aligned part is given back.
void* mapAligned(size_t mapped)
{
    size_t asked = mapped + HUGE_PAGE_SIZE;
    if (asked < mapped) throw std::bad_alloc();
    void* range = ::mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (range == MAP_FAILED) throw std::bad_alloc();
    auto start = reinterpret_cast<uintptr_t>(range);
    uintptr_t aligned = (start + HUGE_PAGE_SIZE - 1) / HUGE_PAGE_SIZE * HUGE_PAGE_SIZE;
    if (aligned > start) ::munmap(range, aligned - start);
    size_t after = start + asked - (aligned + mapped);
    if (after > 0) ::munmap(reinterpret_cast<void*>(aligned + mapped), after);
    return reinterpret_cast<void*>(aligned);
}

// Populated at once: a table is used all over, and a page that is read
// before it is written would otherwise fault twice.
void* mapPlain(size_t bytes)
{
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;
#endif
    void* storage = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (storage == MAP_FAILED) throw std::bad_alloc();
    return storage;
}

void* allocate(size_t bytes)
{
    if (!isMapped(bytes)) return ::operator new(bytes);
    if (!isLarge(bytes)) return mapPlain(bytes);
    size_t mapped = mappedBytes(bytes);
    void* storage = mapAligned(mapped);
    adviseHugePages(storage, mapped);
    return storage;
}

void deallocate(void* storage, size_t bytes) noexcept
{
    if (!storage) return;
    if (isLarge(bytes))
        ::munmap(storage, mappedBytes(bytes));
    else if (isMapped(bytes))
        ::munmap(storage, bytes);
    else
        ::operator delete(storage);
}

// Makes a mapped table `newMapped` bytes long without copying it: its
// pages are extended in place, or else moved to a fresh aligned range
// (moving a page moves its page-table entry, not its bytes). Null where
// the system cannot.
void* remapped(void* storage, size_t oldMapped, size_t newMapped)
{
#if defined(MREMAP_MAYMOVE) && defined(MREMAP_FIXED)
    void* grown = ::mremap(storage, oldMapped, newMapped, 0);
    if (grown != MAP_FAILED) return grown;
    void* target = mapAligned(newMapped);
    grown = ::mremap(storage, oldMapped, newMapped, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (grown != MAP_FAILED) return grown;
    ::munmap(target, newMapped);
#else
    (void)storage;
    (void)oldMapped;
    (void)newMapped;
#endif
    return nullptr;
}

}  // namespace

size_t LargeTableStorage::resizeKeeping(size_t bytes)
{
    if (bytes == bytes_) return bytes;
    if (bytes == 0) {
        release();
        return 0;
    }
    if (data_ && isLarge(bytes_) && isLarge(bytes)) {
        size_t oldMapped = mappedBytes(bytes_), newMapped = mappedBytes(bytes);
        void* grown = oldMapped == newMapped ? data_ : remapped(data_, oldMapped, newMapped);
        if (grown) {
            adviseHugePages(grown, newMapped);
            data_ = grown;
            bytes_ = bytes;
            return std::min(oldMapped, bytes);
        }
    }
    void* fresh = allocate(bytes);
    size_t kept = data_ ? std::min(bytes, bytes_) : 0;
    if (data_) std::memcpy(fresh, data_, kept);
    deallocate(data_, bytes_);
    data_ = fresh;
    bytes_ = bytes;
    // An ordinary allocation may reuse memory.
    return isMapped(bytes) ? kept : bytes;
}

void LargeTableStorage::resizeZeroed(size_t bytes)
{
    size_t old = bytes_;
    size_t freshFrom = resizeKeeping(bytes);
    if (freshFrom > old) std::memset(static_cast<char*>(data_) + old, 0, freshFrom - old);
}

void LargeTableStorage::release() noexcept
{
    deallocate(data_, bytes_);
    data_ = nullptr;
    bytes_ = 0;
}

}  // namespace xasm
