// SPDX-License-Identifier: MIT
// Storage for the run's large tables (the symbol index, the order of the
// symbol pages). A table of megabytes is aligned to 2 MiB and marked for
// huge pages where the system has them, so that it costs a few page faults
// and address-translation entries instead of thousands: its slots are read
// at random places, once per name.
//
// Fresh memory is what costs: every page a run touches for the first time
// is zeroed by the system, and on a virtual machine a fresh huge page may
// have to be found by the host as well. So a table grows in place where the
// system can extend or move its pages (no copy, and only the added part is
// fresh), and a table that is no longer needed hands its storage on to the
// next one instead of returning it to the system.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace xasm {

inline constexpr size_t HUGE_PAGE_SIZE = size_t {2} << 20;

// Raw storage of one large table, owned. A size below HUGE_PAGE_SIZE is
// mapped in small pages, one below 128 KiB an ordinary allocation. Never
// null once sized (throws std::bad_alloc).
class LargeTableStorage {
public:
    LargeTableStorage() = default;
    explicit LargeTableStorage(size_t bytes) { resize(bytes); }
    LargeTableStorage(const LargeTableStorage&) = delete;
    LargeTableStorage& operator=(const LargeTableStorage&) = delete;
    LargeTableStorage(LargeTableStorage&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0))
    {
    }
    LargeTableStorage& operator=(LargeTableStorage&& other) noexcept
    {
        if (this != &other) {
            release();
            data_ = std::exchange(other.data_, nullptr);
            bytes_ = std::exchange(other.bytes_, 0);
        }
        return *this;
    }
    ~LargeTableStorage() { release(); }

    void* data() const { return data_; }
    size_t bytes() const { return bytes_; }
    // Whether a resize to `bytes` keeps the pages the storage has (where the
    // system can) instead of copying them to fresh ones.
    bool keepsPagesResizedTo(size_t bytes) const { return data_ && bytes_ >= HUGE_PAGE_SIZE && bytes >= HUGE_PAGE_SIZE; }
    // Makes the storage `bytes` long. The first min(old, new) bytes keep
    // what they held (the storage may move); the rest hold no objects yet.
    void resize(size_t bytes) { resizeKeeping(bytes); }
    // The same, and the bytes past the old size are zero: those of pages
    // that the system adds are zero already, only the others are cleared.
    void resizeZeroed(size_t bytes);
    // Returns the storage to the system.
    void release() noexcept;

private:
    // Resizes as resize does and returns the offset from which the bytes
    // are those of fresh pages, zero.
    size_t resizeKeeping(size_t bytes);
    void* data_ = nullptr;
    size_t bytes_ = 0;
};

// A table of trivial items in a LargeTableStorage. The items past those
// that the storage held before are created unset: the owner writes them
// before it reads them.
template <class Item>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<Item> && std::is_trivially_destructible_v<Item>,
                  "the items are moved with their storage, as bytes");

public:
    LargeArray() = default;
    LargeArray(LargeArray&& other) noexcept : storage_(std::move(other.storage_)), size_(std::exchange(other.size_, 0))
    {
    }
    LargeArray& operator=(LargeArray&& other) noexcept
    {
        if (this != &other) {
            storage_ = std::move(other.storage_);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    // Takes `storage` (whatever it held is given up) for `count` unset
    // items; storage that is larger already is kept whole, its pages in use.
    LargeArray(LargeTableStorage storage, size_t count) : storage_(std::move(storage))
    {
        size_t bytes = bytesFor(count);
        if (storage_.bytes() < bytes) {
            // What it held is given up: not worth a copy.
            if (!storage_.keepsPagesResizedTo(bytes)) storage_.release();
            storage_.resize(bytes);
        }
        size_ = count;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Item* data() const { return static_cast<Item*>(storage_.data()); }
    Item& operator[](size_t at) const { return data()[at]; }
    Item* begin() const { return data(); }
    Item* end() const { return data() + size_; }
    // Keeps the first min(old, new) items; the new ones are unset.
    void resize(size_t count)
    {
        storage_.resize(bytesFor(count));
        size_ = count;
    }
    // The same, the new items' bytes zero (an item whose zero bytes are a
    // value the owner reads).
    void resizeZeroed(size_t count)
    {
        storage_.resizeZeroed(bytesFor(count));
        size_ = count;
    }
    bool keepsPagesResizedTo(size_t count) const { return storage_.keepsPagesResizedTo(bytesFor(count)); }
    // Hands the storage on to another table; this one is left empty.
    LargeTableStorage release()
    {
        size_ = 0;
        return std::move(storage_);
    }

private:
    static size_t bytesFor(size_t count)
    {
        if (count > static_cast<size_t>(-1) / sizeof(Item)) throw std::bad_array_new_length();
        return count * sizeof(Item);
    }
    LargeTableStorage storage_;
    size_t size_ = 0;
};

}  // namespace xasm
