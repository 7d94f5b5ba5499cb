#pragma once

#include "platform/office/GrowingArray.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace office
{

// Key of a cell position: row in the high bits, column in the low 15 bits,
// room for every column of the grid (1 .. 16384, XFD included). Never 0 for
// a valid 1-based position.
inline constexpr int kKeyColumnBits = 15;
inline std::uint64_t cellKey(int row, int column)
{
    return (std::uint64_t(std::uint32_t(row)) << kKeyColumnBits) | std::uint32_t(column);
}
inline int keyRow(std::uint64_t key)
{
    return int(key >> kKeyColumnBits);
}
inline int keyColumn(std::uint64_t key)
{
    return int(key & ((1u << kKeyColumnBits) - 1));
}

namespace detail
{

// Open-addressing hash table from non-zero keys of up to 64 bits to 32-bit
// values (key 0 is never found): one flat array of 12-byte slots, linear
// probing, Fibonacci hashing. Keys that differ only in their three low bits
// hash to one group of eight neighbouring slots, so that neighbouring keys
// share cache lines. Values start at 0.
class FlatIndex
{
  public:
    struct Slot {
        std::uint32_t keyLow = 0, keyHigh = 0;
        std::uint32_t value = 0;
        std::uint64_t key() const { return std::uint64_t(keyHigh) << 32 | keyLow; }
    };
    static_assert(std::is_trivially_copyable_v<Slot>);

    FlatIndex() = default;
    FlatIndex(const FlatIndex& other) { *this = other; }
    FlatIndex& operator=(const FlatIndex& other)
    {
        if (this != &other) {
            m_slots = allocate(other.m_capacity);
            if (other.m_capacity)
                std::memcpy(m_slots.get(), other.m_slots.get(), other.m_capacity * sizeof(Slot));
            m_capacity = other.m_capacity;
            m_mask = other.m_mask;
            m_shift = other.m_shift;
            m_size = other.m_size;
        }
        return *this;
    }
    FlatIndex(FlatIndex&& other) noexcept { *this = std::move(other); }
    FlatIndex& operator=(FlatIndex&& other) noexcept
    {
        m_slots = std::move(other.m_slots);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_mask = std::exchange(other.m_mask, 0);
        m_shift = std::exchange(other.m_shift, 64);
        m_size = std::exchange(other.m_size, 0);
        return *this;
    }

    const std::uint32_t* find(std::uint64_t key) const
    {
        if (m_capacity == 0 || key == 0)
            return nullptr;
        for (std::size_t i = indexOf(key);; i = (i + 1) & m_mask) {
            const std::uint64_t k = m_slots[i].key();
            if (k == key)
                return &m_slots[i].value;
            if (k == 0)
                return nullptr;
        }
    }
    std::uint32_t* find(std::uint64_t key)
    {
        return const_cast<std::uint32_t*>(static_cast<const FlatIndex*>(this)->find(key));
    }

    std::uint32_t& at(std::uint64_t key)
    {
        if ((m_size + 1) * 4 > m_capacity * 3)
            grow();
        std::size_t i = indexOf(key);
        for (std::uint64_t k; (k = m_slots[i].key()) != 0; i = (i + 1) & m_mask)
            if (k == key)
                return m_slots[i].value;
        ++m_size;
        m_slots[i] = {std::uint32_t(key), std::uint32_t(key >> 32), 0};
        return m_slots[i].value;
    }

    void clear()
    {
        m_slots.reset();
        m_capacity = 0;
        m_mask = 0;
        m_shift = 64;
        m_size = 0;
    }
    std::size_t memoryBytes() const { return m_capacity * sizeof(Slot); }
    // Every slot, used (key() != 0) or not.
    std::span<const Slot> slots() const { return {m_slots.get(), m_capacity}; }
    std::span<Slot> slots() { return {m_slots.get(), m_capacity}; }

  private:
    static constexpr unsigned kGroupBits = 3;

    struct Free {
        void operator()(Slot* slots) const { std::free(slots); }
    };
    using Slots = std::unique_ptr<Slot[], Free>;

    // Slots all zero (empty). calloc takes fresh pages from the system for
    // a large table, which come zeroed: the table is not written twice.
    static Slots allocate(std::size_t capacity)
    {
        if (capacity == 0)
            return nullptr;
        Slots slots(static_cast<Slot*>(std::calloc(capacity, sizeof(Slot))));
        if (!slots)
            throw std::bad_alloc();
        return slots;
    }

    std::size_t indexOf(std::uint64_t key) const
    {
        const auto group = std::size_t(((key >> kGroupBits) * 0x9E3779B97F4A7C15ull) >> m_shift);
        return group << kGroupBits | std::size_t(key & ((1u << kGroupBits) - 1));
    }

    void grow()
    {
        const Slots old = std::move(m_slots);
        const std::size_t oldCapacity = m_capacity;
        const std::size_t capacity = oldCapacity == 0 ? 64 : oldCapacity * 2;
        m_slots = allocate(capacity);
        m_capacity = capacity;
        m_mask = capacity - 1;
        m_shift = 64;
        for (std::size_t c = capacity >> kGroupBits; c > 1; c >>= 1)
            --m_shift;
        m_size = 0;
        for (std::size_t i = 0; i < oldCapacity; ++i)
            if (old[i].key() != 0)
                at(old[i].key()) = old[i].value;
    }

    Slots m_slots;
    std::size_t m_capacity = 0;
    std::size_t m_mask = 0;
    int m_shift = 64;
    std::size_t m_size = 0;
};

// Sorts slots by key. Many are first spread in place over buckets by their
// highest bits, each bucket then sorted on its own: it fits in the cache,
// and no second copy of the slots is made.
inline void sortByKey(std::vector<FlatIndex::Slot>& slots)
{
    const auto byKey = [](const FlatIndex::Slot& a, const FlatIndex::Slot& b) {
        return a.key() < b.key();
    };
    if (slots.size() < 4096) {
        std::sort(slots.begin(), slots.end(), byKey);
        return;
    }
    constexpr unsigned kBucketBits = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kBucketBits;
    std::uint64_t highest = 0;
    for (const FlatIndex::Slot& slot : slots)
        highest = std::max(highest, slot.key());
    const int width = std::bit_width(highest);
    const int shift = std::max(0, width - int(kBucketBits));
    const auto bucketOf = [shift](const FlatIndex::Slot& slot) {
        return std::size_t(slot.key() >> shift);
    };
    std::vector<std::size_t> end(kBuckets + 1, 0);
    for (const FlatIndex::Slot& slot : slots)
        ++end[bucketOf(slot) + 1];
    for (std::size_t b = 1; b <= kBuckets; ++b)
        end[b] += end[b - 1];
    std::vector<std::size_t> next(end.begin(), end.end() - 1); // the first unplaced of each
    for (std::size_t b = 0; b < kBuckets; ++b)
        while (next[b] < end[b + 1]) {
            FlatIndex::Slot& here = slots[next[b]];
            const std::size_t home = bucketOf(here);
            if (home == b)
                ++next[b];
            else
                std::swap(here, slots[next[home]++]);
        }
    for (std::size_t b = 0; b < kBuckets; ++b)
        std::sort(slots.begin() + std::ptrdiff_t(end[b]), slots.begin() + std::ptrdiff_t(end[b + 1]),
                  byKey);
}

// Items in chunks of a fixed size that never move once their chunk is full:
// growing never copies the whole store nor holds it twice.
template <typename Item, std::size_t ChunkSize> class ChunkedStore
{
  public:
    std::size_t size() const { return m_size; }
    Item& operator[](std::size_t i) { return m_chunks[i / ChunkSize][i % ChunkSize]; }
    const Item& operator[](std::size_t i) const { return m_chunks[i / ChunkSize][i % ChunkSize]; }

    // Appends a default item and returns its number.
    std::size_t add()
    {
        if (m_chunks.empty() || m_chunks.back().size() == ChunkSize) {
            m_chunks.emplace_back();
            if (m_chunks.size() > 1) // the first chunk grows as needed
                m_chunks.back().reserve(ChunkSize);
        }
        m_chunks.back().emplace_back();
        return m_size++;
    }

    void clear()
    {
        m_chunks.clear();
        m_size = 0;
    }
    std::size_t memoryBytes() const
    {
        std::size_t bytes = m_chunks.capacity() * sizeof(std::vector<Item>);
        for (const std::vector<Item>& chunk : m_chunks)
            bytes += chunk.capacity() * sizeof(Item);
        return bytes;
    }

  private:
    std::vector<std::vector<Item>> m_chunks;
    std::size_t m_size = 0;
};

} // namespace detail

// A sparse map from cell keys to small values, kept in blocks of 16
// neighbouring cells of one row, so that the cells of a range share cache
// lines and a row-major walk touches memory in order. The blocks of the
// first columns (1 .. 31) of rows in use are found through a table by row;
// the others, and those of rows far below the cells, through a hash index.
// A block of up to two cells is kept tiny and one of up to four small (their
// values only); it grows into the next size when a further cell comes, up to
// a full block of 16. Values must be trivially copyable; references stay valid only until
// the next at() or erase().
template <typename Value> class CellMap
{
  public:
    std::size_t size() const { return m_size; }

    // The value at key, or nullptr.
    const Value* find(std::uint64_t key) const
    {
        if (!mayHoldRow(key))
            return nullptr;
        const std::uint32_t* ref = directRef(key);
        if (!ref)
            ref = m_index.find(blockKey(key));
        if (!ref || *ref == 0)
            return nullptr;
        const unsigned bit = unsigned(key & kBlockMask);
        if (*ref & kTinyFlag)
            return findIn(m_tiny[(*ref & kNumberMask) - 1], bit);
        if (*ref & kSmallFlag)
            return findIn(m_small[(*ref & kNumberMask) - 1], bit);
        const Block& block = m_blocks[*ref - 1];
        return (block.present >> bit) & 1u ? &block.values[bit] : nullptr;
    }
    Value* find(std::uint64_t key)
    {
        return const_cast<Value*>(static_cast<const CellMap*>(this)->find(key));
    }

    // The value at key, default-constructed when new.
    Value& at(std::uint64_t key)
    {
        std::uint32_t* direct = directRefMade(key);
        std::uint32_t& ref = direct ? *direct : m_index.at(blockKey(key));
        const unsigned bit = unsigned(key & kBlockMask);
        if (ref == 0) {
            ref = kTinyFlag | (newFew(m_tiny, m_freeTiny) + 1);
            markRow(key);
            if (!direct && isDirectColumn(key))
                ++m_hashedDirect;
        }
        if (ref & kTinyFlag) {
            const std::uint32_t number = (ref & kNumberMask) - 1;
            Tiny& tiny = m_tiny[number];
            if (Value* value = insertIn(tiny, bit))
                return *value;
            // Full: the cells move to a small block.
            const std::uint32_t bigger = newFew(m_small, m_freeSmall);
            Small& small = m_small[bigger];
            small.present = tiny.present;
            for (unsigned i = 0; i < kTinyCapacity; ++i)
                small.values[i] = tiny.values[i];
            tiny.present = 0;
            m_freeTiny.push_back(number);
            ref = kSmallFlag | (bigger + 1);
        }
        if (ref & kSmallFlag) {
            const std::uint32_t number = (ref & kNumberMask) - 1;
            Small& small = m_small[number];
            if (Value* value = insertIn(small, bit))
                return *value;
            // Full: the cells move to a block of 16.
            const std::uint32_t full = std::uint32_t(m_blocks.add());
            Block& block = m_blocks[full];
            unsigned i = 0;
            for (unsigned b = 0; b <= kBlockMask; ++b)
                if ((small.present >> b) & 1u)
                    block.values[b] = small.values[i++];
            block.present = small.present;
            small.present = 0;
            m_freeSmall.push_back(number);
            ref = full + 1;
        }
        Block& block = m_blocks[ref - 1];
        if (!((block.present >> bit) & 1u)) {
            block.present = std::uint16_t(block.present | (1u << bit));
            block.values[bit] = Value{};
            ++m_size;
        }
        return block.values[bit];
    }

    void erase(std::uint64_t key)
    {
        const std::uint32_t* ref = directRef(key);
        if (!ref)
            ref = m_index.find(blockKey(key));
        if (!ref || *ref == 0)
            return;
        const unsigned bit = unsigned(key & kBlockMask);
        if (*ref & (kTinyFlag | kSmallFlag)) {
            const std::uint32_t number = (*ref & kNumberMask) - 1;
            if (*ref & kTinyFlag ? eraseIn(m_tiny[number], bit) : eraseIn(m_small[number], bit))
                --m_size;
            return;
        }
        Block& block = m_blocks[*ref - 1];
        if ((block.present >> bit) & 1u) {
            block.present = std::uint16_t(block.present & ~(1u << bit));
            --m_size;
        }
    }

    void clear()
    {
        m_index.clear();
        m_direct.clear();
        m_hashedDirect = 0;
        m_rows.clear();
        m_rows.shrink_to_fit();
        m_blocks.clear();
        m_small.clear();
        m_freeSmall.clear();
        m_tiny.clear();
        m_freeTiny.clear();
        m_size = 0;
    }

    // Calls f(key, value) for every entry, in no particular order.
    template <typename F> void forEach(F&& f) const
    {
        for (std::size_t i = 0; i < m_direct.size(); ++i)
            if (m_direct[i] != 0)
                forEachInBlock(directFirstKey(i), m_direct[i], f);
        for (const detail::FlatIndex::Slot& slot : m_index.slots())
            if (slot.key() != 0 && slot.value != 0)
                forEachInBlock(firstKeyOf(slot.key()), slot.value, f);
    }

    // The blocks in key order, for walking the map in order more than once
    // without sorting it each time; stale once the map changes.
    class Order
    {
        friend class CellMap;
        std::vector<detail::FlatIndex::Slot> m_slots; // each block by the key of its first cell
    };
    Order order() const
    {
        std::vector<detail::FlatIndex::Slot> hashed;
        for (const detail::FlatIndex::Slot& slot : m_index.slots())
            if (slot.key() != 0 && slot.value != 0) {
                const std::uint64_t first = firstKeyOf(slot.key());
                hashed.push_back({std::uint32_t(first), std::uint32_t(first >> 32), slot.value});
            }
        detail::sortByKey(hashed);
        // The table's blocks come in key order already: merged in.
        Order order;
        order.m_slots.reserve(m_blocks.size() + m_small.size() - m_freeSmall.size() +
                              m_tiny.size() - m_freeTiny.size());
        std::size_t h = 0;
        for (std::size_t i = 0; i < m_direct.size(); ++i) {
            if (m_direct[i] == 0)
                continue;
            const std::uint64_t first = directFirstKey(i);
            for (; h < hashed.size() && hashed[h].key() < first; ++h)
                order.m_slots.push_back(hashed[h]);
            order.m_slots.push_back({std::uint32_t(first), std::uint32_t(first >> 32), m_direct[i]});
        }
        order.m_slots.insert(order.m_slots.end(), hashed.begin() + std::ptrdiff_t(h), hashed.end());
        return order;
    }

    // Calls f(key, value) for every entry in key order: row by row, and
    // column by column within a row.
    template <typename F> void forEachInOrder(F&& f) const { forEachInOrder(order(), f); }
    template <typename F> void forEachInOrder(const Order& order, F&& f) const
    {
        for (const detail::FlatIndex::Slot& held : order.m_slots)
            forEachInBlock(held.key(), held.value, f);
    }

    std::size_t memoryBytes() const
    {
        return m_index.memoryBytes() + m_direct.capacity() * sizeof(std::uint32_t) +
               m_rows.capacity() * sizeof(std::uint64_t) +
               m_blocks.memoryBytes() + m_small.memoryBytes() +
               m_tiny.memoryBytes() +
               (m_freeSmall.capacity() + m_freeTiny.capacity()) * sizeof(std::uint32_t);
    }

  private:
    static constexpr unsigned kBlockBits = 4;
    static constexpr std::uint64_t kBlockMask = (1u << kBlockBits) - 1;
    static constexpr unsigned kTinyCapacity = 2;
    static constexpr unsigned kSmallCapacity = 4;
    static constexpr std::uint32_t kSmallFlag = 0x80000000u;
    static constexpr std::uint32_t kTinyFlag = 0x40000000u;
    static constexpr std::uint32_t kNumberMask = 0x3FFFFFFFu;
    struct Block {
        std::uint16_t present = 0;
        Value values[1u << kBlockBits]{};
    };
    // The present cells' values in column order.
    template <unsigned Capacity> struct Few {
        std::uint16_t present = 0;
        Value values[Capacity]{};
    };
    using Tiny = Few<kTinyCapacity>;
    using Small = Few<kSmallCapacity>;

    // The index key of a cell's block: the row's three low bits lowest, so
    // that the blocks of eight neighbouring rows lie side by side in the
    // index; firstKeyOf gives back the key of the block's first cell.
    static constexpr unsigned kColumnBlockBits = kKeyColumnBits - kBlockBits;
    static std::uint64_t columnBlockOf(std::uint64_t key)
    {
        return (key >> kBlockBits) & ((1u << kColumnBlockBits) - 1);
    }
    static std::uint64_t blockKey(std::uint64_t key)
    {
        const std::uint64_t row = key >> kKeyColumnBits;
        return (row >> 3) << (kColumnBlockBits + 3) | columnBlockOf(key) << 3 | (row & 7);
    }
    static std::uint64_t firstKeyOf(std::uint64_t blockKey)
    {
        const std::uint64_t row = (blockKey >> (kColumnBlockBits + 3)) << 3 | (blockKey & 7);
        const std::uint64_t columnBlock = (blockKey >> 3) & ((1u << kColumnBlockBits) - 1);
        return row << kKeyColumnBits | columnBlock << kBlockBits;
    }

    // The table by row: kDirectBlocks slots a row, one for each block of the
    // first columns. It grows to a row as long as the rows stay about as
    // many as the cells; a cell far below the others goes to the index.
    static constexpr std::uint64_t kDirectBlocks = 2;
    static bool isDirectColumn(std::uint64_t key)
    {
        return columnBlockOf(key) < kDirectBlocks;
    }
    static std::size_t directSlot(std::uint64_t key)
    {
        return std::size_t((key >> kKeyColumnBits) * kDirectBlocks + columnBlockOf(key));
    }
    static std::uint64_t directFirstKey(std::size_t slot)
    {
        return std::uint64_t(slot / kDirectBlocks) << kKeyColumnBits |
               std::uint64_t(slot % kDirectBlocks) << kBlockBits;
    }
    const std::uint32_t* directRef(std::uint64_t key) const
    {
        if (!isDirectColumn(key))
            return nullptr;
        const std::size_t slot = directSlot(key);
        return slot < m_direct.size() ? &m_direct[slot] : nullptr;
    }
    std::uint32_t* directRef(std::uint64_t key)
    {
        return const_cast<std::uint32_t*>(static_cast<const CellMap*>(this)->directRef(key));
    }
    // The table's slot for the key, the table grown to its row when near
    // enough; nullptr for a key of the index.
    std::uint32_t* directRefMade(std::uint64_t key)
    {
        if (!isDirectColumn(key))
            return nullptr;
        const std::size_t slot = directSlot(key);
        if (slot < m_direct.size())
            return &m_direct[slot];
        const std::size_t row = slot / kDirectBlocks;
        if (row > 2 * m_size + 4096)
            return nullptr;
        const std::size_t rows = std::max(row + 1, m_direct.size() / kDirectBlocks * 3 / 2);
        m_direct.resize(rows * kDirectBlocks, 0);
        // Blocks of the rows now in the table leave the index (a 0 there).
        if (m_hashedDirect != 0)
            for (detail::FlatIndex::Slot& held : m_index.slots()) {
                if (held.key() == 0 || held.value == 0)
                    continue;
                const std::uint64_t first = firstKeyOf(held.key());
                if (!isDirectColumn(first) || directSlot(first) >= m_direct.size())
                    continue;
                m_direct[directSlot(first)] = std::exchange(held.value, 0);
                --m_hashedDirect;
            }
        return &m_direct[slot];
    }

    // A row that never held a block holds no value: a find there is answered
    // without probing the index.
    bool mayHoldRow(std::uint64_t key) const
    {
        const std::uint64_t row = key >> kKeyColumnBits;
        return row / 64 < m_rows.size() && (m_rows[row / 64] >> (row % 64)) & 1u;
    }
    void markRow(std::uint64_t key)
    {
        const std::uint64_t row = key >> kKeyColumnBits;
        if (row / 64 >= m_rows.size())
            m_rows.resize(std::size_t(row / 64) + 1);
        m_rows[row / 64] |= std::uint64_t(1) << (row % 64);
    }
    static unsigned smallSlot(std::uint16_t present, unsigned bit)
    {
        return unsigned(std::popcount(unsigned(present) & ((1u << bit) - 1)));
    }

    template <typename Store>
    static std::uint32_t newFew(Store& store, std::vector<std::uint32_t>& free)
    {
        if (!free.empty()) {
            const std::uint32_t number = free.back();
            free.pop_back();
            return number;
        }
        return std::uint32_t(store.add());
    }

    template <unsigned Capacity> static const Value* findIn(const Few<Capacity>& few, unsigned bit)
    {
        if (!((few.present >> bit) & 1u))
            return nullptr;
        return &few.values[smallSlot(few.present, bit)];
    }

    // The value of the cell, added when there is room; nullptr when full.
    template <unsigned Capacity> Value* insertIn(Few<Capacity>& few, unsigned bit)
    {
        const unsigned slot = smallSlot(few.present, bit);
        if ((few.present >> bit) & 1u)
            return &few.values[slot];
        const int count = std::popcount(unsigned(few.present));
        if (count >= int(Capacity))
            return nullptr;
        for (int i = count; i > int(slot); --i)
            few.values[i] = few.values[i - 1];
        few.values[slot] = Value{};
        few.present = std::uint16_t(few.present | (1u << bit));
        ++m_size;
        return &few.values[slot];
    }

    template <unsigned Capacity> static bool eraseIn(Few<Capacity>& few, unsigned bit)
    {
        if (!((few.present >> bit) & 1u))
            return false;
        const int count = std::popcount(unsigned(few.present));
        for (int i = int(smallSlot(few.present, bit)); i + 1 < count; ++i)
            few.values[i] = few.values[i + 1];
        few.present = std::uint16_t(few.present & ~(1u << bit));
        return true;
    }

    template <typename F> void forEachInBlock(std::uint64_t base, std::uint32_t ref, F& f) const
    {
        if (ref & kTinyFlag) {
            forEachInFew(base, m_tiny[(ref & kNumberMask) - 1], f);
            return;
        }
        if (ref & kSmallFlag) {
            forEachInFew(base, m_small[(ref & kNumberMask) - 1], f);
            return;
        }
        const Block& block = m_blocks[ref - 1];
        for (unsigned bit = 0; bit <= kBlockMask; ++bit)
            if ((block.present >> bit) & 1u)
                f(base | bit, block.values[bit]);
    }

    template <unsigned Capacity, typename F>
    static void forEachInFew(std::uint64_t base, const Few<Capacity>& few, F& f)
    {
        unsigned i = 0;
        for (unsigned bit = 0; bit <= kBlockMask; ++bit)
            if ((few.present >> bit) & 1u)
                f(base | bit, few.values[i++]);
    }

    // block key -> block number + 1, with kSmallFlag or kTinyFlag for those
    detail::FlatIndex m_index;
    GrowingArray<std::uint32_t> m_direct; // the same by directSlot, for the first columns
    std::size_t m_hashedDirect = 0;      // blocks of the first columns in m_index
    std::vector<std::uint64_t> m_rows; // a bit a row: it has held a block
    detail::ChunkedStore<Block, 1024> m_blocks;
    detail::ChunkedStore<Small, 4096> m_small;
    std::vector<std::uint32_t> m_freeSmall;
    detail::ChunkedStore<Tiny, 4096> m_tiny;
    std::vector<std::uint32_t> m_freeTiny;
    std::size_t m_size = 0;
};

} // namespace office
