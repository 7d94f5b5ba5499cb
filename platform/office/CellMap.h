#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace office
{

// Key of a cell position: row in the high bits, column in the low 14 bits.
// Never 0 for a valid 1-based position.
inline std::uint64_t cellKey(int row, int column)
{
    return (std::uint64_t(std::uint32_t(row)) << 14) | std::uint32_t(column);
}
inline int keyRow(std::uint64_t key)
{
    return int(key >> 14);
}
inline int keyColumn(std::uint64_t key)
{
    return int(key & 0x3FFF);
}

// An open-addressing hash map from cell keys to small values: one flat array,
// linear probing, backward-shift deletion. Values must be trivially copyable.
template <typename Value> class CellMap
{
  public:
    struct Slot {
        std::uint64_t key = 0; // 0: empty
        Value value{};
    };

    std::size_t size() const { return m_size; }

    // The value at key, or nullptr.
    const Value* find(std::uint64_t key) const
    {
        if (m_slots.empty())
            return nullptr;
        for (std::size_t i = indexOf(key);; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.key == key)
                return &slot.value;
            if (slot.key == 0)
                return nullptr;
        }
    }
    Value* find(std::uint64_t key)
    {
        return const_cast<Value*>(static_cast<const CellMap*>(this)->find(key));
    }

    // The value at key, default-constructed when new.
    Value& at(std::uint64_t key)
    {
        if ((m_size + 1) * 4 > m_slots.size() * 3)
            grow();
        std::size_t i = indexOf(key);
        for (;; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.key == key)
                return slot.value;
            if (slot.key == 0)
                break;
        }
        ++m_size;
        m_slots[i].key = key;
        m_slots[i].value = Value{};
        return m_slots[i].value;
    }

    void erase(std::uint64_t key)
    {
        if (m_slots.empty())
            return;
        std::size_t i = indexOf(key);
        for (;; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key)
                break;
            if (m_slots[i].key == 0)
                return;
        }
        // Shift later members of the probe chain back into the hole.
        std::size_t hole = i;
        for (std::size_t j = (i + 1) & m_mask; m_slots[j].key != 0; j = (j + 1) & m_mask) {
            const std::size_t home = indexOf(m_slots[j].key);
            const bool movable =
                hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
            if (movable) {
                m_slots[hole] = m_slots[j];
                hole = j;
            }
        }
        m_slots[hole] = Slot{};
        --m_size;
    }

    void clear()
    {
        m_slots.clear();
        m_mask = 0;
        m_size = 0;
    }

    // Calls f(key, value) for every entry, in no particular order.
    template <typename F> void forEach(F&& f) const
    {
        for (const Slot& slot : m_slots)
            if (slot.key != 0)
                f(slot.key, slot.value);
    }

    std::size_t memoryBytes() const { return m_slots.capacity() * sizeof(Slot); }

  private:
    // Rows are scattered, the columns of a row land side by side, so that
    // the cells of a range share cache lines.
    std::size_t indexOf(std::uint64_t key) const
    {
        const std::uint64_t h = (key >> 14) * 0x9E3779B97F4A7C15ull;
        return std::size_t((h ^ (h >> 29)) + (key & 0x3FFF)) & m_mask;
    }

    void grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        const std::size_t capacity = old.empty() ? 64 : old.size() * 2;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
        m_size = 0;
        for (const Slot& slot : old)
            if (slot.key != 0)
                at(slot.key) = slot.value;
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_size = 0;
};

} // namespace office
