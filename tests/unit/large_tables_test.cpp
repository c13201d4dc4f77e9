// SPDX-License-Identifier: MIT
// Storage of the large tables: huge-page sized requests come aligned to a
// huge page and hold what is written to their last byte; small ones are
// ordinary allocations. (The sanitizer build checks the pairing of
// allocation and release.)
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/large_tables.h"

namespace xasm {
namespace {

TEST(LargeTables, LargeRequestsAreAlignedToAHugePageAndUsableToTheirEnd)
{
    for (size_t bytes : {HUGE_PAGE_SIZE, HUGE_PAGE_SIZE + 1, 3 * HUGE_PAGE_SIZE - 8}) {
        auto* storage = static_cast<uint8_t*>(allocateLargeTable(bytes));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(storage) % HUGE_PAGE_SIZE, 0u) << bytes;
        storage[0] = 1;
        storage[bytes - 1] = 2;
        EXPECT_EQ(storage[0] + storage[bytes - 1], 3);
        freeLargeTable(storage, bytes);
    }
}

TEST(LargeTables, AVectorGrowsAcrossTheHugePageSize)
{
    std::vector<uint64_t, LargeTableAllocator<uint64_t>> table;
    const size_t count = HUGE_PAGE_SIZE / sizeof(uint64_t) * 2 + 3;
    for (size_t i = 0; i < count; ++i) table.push_back(i * 7);
    uint64_t sum = 0;
    for (uint64_t value : table) sum += value;
    EXPECT_EQ(sum, 7 * (count - 1) * count / 2);
    table.assign(5, 1);
    table.shrink_to_fit();
    EXPECT_EQ(table.size(), 5u);
}

}  // namespace
}  // namespace xasm
