// SPDX-License-Identifier: MIT
// Storage of the large tables: huge-page sized storage comes aligned to a
// huge page and holds what is written to its last byte; small storage is
// an ordinary allocation; a resize keeps what the storage held, whether it
// stays small, crosses the huge page size or grows in its pages, and a
// zeroed resize clears exactly the items it adds. (The
// sanitizer build checks the pairing of allocation and release.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/large_tables.h"

namespace xasm {
namespace {

TEST(LargeTables, LargeStorageIsAlignedToAHugePageAndUsableToItsEnd)
{
    for (size_t bytes : {HUGE_PAGE_SIZE, HUGE_PAGE_SIZE + 1, 3 * HUGE_PAGE_SIZE - 8}) {
        LargeTableStorage storage(bytes);
        auto* data = static_cast<uint8_t*>(storage.data());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % HUGE_PAGE_SIZE, 0u) << bytes;
        data[0] = 1;
        data[bytes - 1] = 2;
        EXPECT_EQ(data[0] + data[bytes - 1], 3);
    }
}

uint64_t sumOf(const LargeArray<uint64_t>& table)
{
    uint64_t sum = 0;
    for (uint64_t value : table) sum += value;
    return sum;
}

TEST(LargeTables, AResizeKeepsTheItemsAcrossAndBeyondTheHugePageSize)
{
    LargeArray<uint64_t> table;
    size_t filled = 0;
    // small, small to large, large grown in its pages (twice), large to small
    for (size_t count : {size_t {1000}, HUGE_PAGE_SIZE / 8 + 3, HUGE_PAGE_SIZE / 2 + 5, 3 * HUGE_PAGE_SIZE / 4}) {
        table.resize(count);
        for (size_t i = filled; i < count; ++i) table[i] = i * 7;
        filled = count;
        EXPECT_EQ(sumOf(table), 7 * (count - 1) * count / 2) << count;
        EXPECT_EQ(table[count - 1], 7 * (count - 1));
    }
    table.resize(5);
    EXPECT_EQ(table.size(), 5u);
    EXPECT_EQ(sumOf(table), 7u * 10);
}

// Every size class and every way of growing: an ordinary allocation, small
// pages of their own, huge pages (in place and past their mapped end), a
// shrink and a growth again over bytes written before. What the table held
// stays, every new item is zero.
TEST(LargeTables, AZeroedResizeKeepsTheItemsAndClearsTheNewOnes)
{
    LargeArray<uint64_t> table;
    size_t filled = 0;
    for (size_t count : {size_t {100}, size_t {40000}, HUGE_PAGE_SIZE / 8 - 1, HUGE_PAGE_SIZE / 8 + 7,
                         HUGE_PAGE_SIZE / 4 - 3, HUGE_PAGE_SIZE / 2, 3 * HUGE_PAGE_SIZE / 16 + 1,
                         HUGE_PAGE_SIZE / 2, size_t {20}, HUGE_PAGE_SIZE / 8 + 1}) {
        size_t kept = std::min(filled, count);
        table.resizeZeroed(count);
        size_t wrong = 0;
        for (size_t i = 0; i < count; ++i) wrong += table[i] != (i < kept ? i + 1 : 0);
        EXPECT_EQ(wrong, 0u) << count;
        for (size_t i = 0; i < count; ++i) table[i] = i + 1;
        filled = count;
    }
}

TEST(LargeTables, StorageHandedOnIsKeptWholeWhenLargeEnough)
{
    LargeArray<uint64_t> first(LargeTableStorage {}, HUGE_PAGE_SIZE / 4);
    first[HUGE_PAGE_SIZE / 4 - 1] = 9;
    void* pages = first.data();
    LargeArray<uint32_t> second(first.release(), 100);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second.data(), pages) << "the pages in use are taken, not fresh ones";
    EXPECT_EQ(second.size(), 100u);
    LargeArray<uint32_t> third(second.release(), HUGE_PAGE_SIZE);
    third[HUGE_PAGE_SIZE - 1] = 4;
    EXPECT_EQ(third[HUGE_PAGE_SIZE - 1], 4u) << "storage too small grows";
}

}  // namespace
}  // namespace xasm
