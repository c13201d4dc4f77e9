// SPDX-License-Identifier: MIT
// Storage for the run's large tables (the symbol index, the order of the
// symbol pages). A table of megabytes is aligned to 2 MiB and marked for
// huge pages where the system has them, so that it costs a few page faults
// and address-translation entries instead of thousands: its slots are read
// at random places, once per name.
#pragma once

#include <cstddef>
#include <new>

namespace xasm {

inline constexpr size_t HUGE_PAGE_SIZE = size_t {2} << 20;

// Raw storage of at least `bytes` bytes for a large table; never null
// (throws std::bad_alloc). A request below HUGE_PAGE_SIZE is an ordinary one.
void* allocateLargeTable(size_t bytes);
void freeLargeTable(void* storage, size_t bytes) noexcept;

template <class T>
struct LargeTableAllocator {
    using value_type = T;
    LargeTableAllocator() = default;
    template <class U>
    LargeTableAllocator(const LargeTableAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t count)
    {
        if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocateLargeTable(count * sizeof(T)));
    }
    void deallocate(T* storage, size_t count) noexcept { freeLargeTable(storage, count * sizeof(T)); }
    template <class U>
    bool operator==(const LargeTableAllocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace xasm
