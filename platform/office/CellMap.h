#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// Open-addressing hash table from non-zero 64-bit keys to 32-bit values
// (key 0 is never found):
// one flat array, linear probing, Fibonacci hashing. Values start at 0.
class FlatIndex
{
  public:
    const std::uint32_t* find(std::uint64_t key) const
    {
        if (m_slots.empty() || key == 0)
            return nullptr;
        for (std::size_t i = indexOf(key);; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key)
                return &m_slots[i].value;
            if (m_slots[i].key == 0)
                return nullptr;
        }
    }

    std::uint32_t& at(std::uint64_t key)
    {
        if ((m_size + 1) * 4 > m_slots.size() * 3)
            grow();
        std::size_t i = indexOf(key);
        for (; m_slots[i].key != 0; i = (i + 1) & m_mask)
            if (m_slots[i].key == key)
                return m_slots[i].value;
        ++m_size;
        m_slots[i] = {key, 0};
        return m_slots[i].value;
    }

    void clear()
    {
        m_slots.clear();
        m_mask = 0;
        m_shift = 64;
        m_size = 0;
    }
    std::size_t memoryBytes() const { return m_slots.capacity() * sizeof(Slot); }

  private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t value = 0;
    };

    std::size_t indexOf(std::uint64_t key) const
    {
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    void grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        const std::size_t capacity = old.empty() ? 64 : old.size() * 2;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
        m_shift = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1)
            --m_shift;
        m_size = 0;
        for (const Slot& slot : old)
            if (slot.key != 0)
                at(slot.key) = slot.value;
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    int m_shift = 64;
    std::size_t m_size = 0;
};

} // namespace detail

// A sparse map from cell keys to small values, kept in blocks of 16
// neighbouring cells of one row, so that the cells of a range share cache
// lines and a row-major walk touches memory in order. Values must be
// trivially copyable; references stay valid only until the next at().
template <typename Value> class CellMap
{
  public:
    std::size_t size() const { return m_size; }

    // The value at key, or nullptr.
    const Value* find(std::uint64_t key) const
    {
        const std::uint32_t* index = m_index.find(key >> kBlockBits);
        if (!index || *index == 0)
            return nullptr;
        const Block& block = m_blocks[*index - 1];
        const unsigned bit = unsigned(key & kBlockMask);
        return (block.present >> bit) & 1u ? &block.values[bit] : nullptr;
    }
    Value* find(std::uint64_t key)
    {
        return const_cast<Value*>(static_cast<const CellMap*>(this)->find(key));
    }

    // The value at key, default-constructed when new.
    Value& at(std::uint64_t key)
    {
        std::uint32_t& index = m_index.at(key >> kBlockBits);
        if (index == 0) {
            m_blocks.emplace_back();
            m_blockKeys.push_back(key >> kBlockBits);
            index = std::uint32_t(m_blocks.size());
        }
        Block& block = m_blocks[index - 1];
        const unsigned bit = unsigned(key & kBlockMask);
        if (!((block.present >> bit) & 1u)) {
            block.present = std::uint16_t(block.present | (1u << bit));
            block.values[bit] = Value{};
            ++m_size;
        }
        return block.values[bit];
    }

    void erase(std::uint64_t key)
    {
        const std::uint32_t* index = m_index.find(key >> kBlockBits);
        if (!index || *index == 0)
            return;
        Block& block = m_blocks[*index - 1];
        const unsigned bit = unsigned(key & kBlockMask);
        if ((block.present >> bit) & 1u) {
            block.present = std::uint16_t(block.present & ~(1u << bit));
            --m_size;
        }
    }

    void clear()
    {
        m_index.clear();
        m_blocks.clear();
        m_blockKeys.clear();
        m_size = 0;
    }

    // Calls f(key, value) for every entry, block by block in creation order.
    template <typename F> void forEach(F&& f) const
    {
        for (std::size_t b = 0; b < m_blocks.size(); ++b) {
            const Block& block = m_blocks[b];
            for (unsigned bit = 0; bit <= kBlockMask; ++bit)
                if ((block.present >> bit) & 1u)
                    f((m_blockKeys[b] << kBlockBits) | bit, block.values[bit]);
        }
    }

    // Calls f(key, value) for every entry in key order: row by row, and
    // column by column within a row.
    template <typename F> void forEachInOrder(F&& f) const
    {
        std::vector<std::uint32_t> order(m_blocks.size());
        for (std::uint32_t b = 0; b < order.size(); ++b)
            order[b] = b;
        std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
            return m_blockKeys[a] < m_blockKeys[b];
        });
        for (const std::uint32_t b : order) {
            const Block& block = m_blocks[b];
            for (unsigned bit = 0; bit <= kBlockMask; ++bit)
                if ((block.present >> bit) & 1u)
                    f((m_blockKeys[b] << kBlockBits) | bit, block.values[bit]);
        }
    }

    std::size_t memoryBytes() const
    {
        return m_index.memoryBytes() + m_blocks.capacity() * sizeof(Block) +
               m_blockKeys.capacity() * sizeof(std::uint64_t);
    }

  private:
    static constexpr unsigned kBlockBits = 4;
    static constexpr std::uint64_t kBlockMask = (1u << kBlockBits) - 1;
    struct Block {
        std::uint16_t present = 0;
        Value values[1u << kBlockBits]{};
    };

    detail::FlatIndex m_index; // block key -> block number + 1
    std::vector<Block> m_blocks;
    std::vector<std::uint64_t> m_blockKeys;
    std::size_t m_size = 0;
};

} // namespace office
