/*
 * Keeps trivially copyable items in one block from malloc and realloc, so growing moves raw bytes
 * without constructors or per-item copies. Copies duplicate the bytes with memcpy. Moves hand over
 * the pointer and leave the source empty.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace office
{

// A vector of trivially copyable items that grows with realloc: once large,
// its memory is mapped on its own and grows by remapping, so the items are
// neither copied nor their pages touched again as it grows.
template <typename Item> class GrowingArray
{
    // realloc and memcpy move raw bytes, and free never runs destructors, so only items that
    // survive being moved and dropped as bytes are allowed.
    static_assert(std::is_trivially_copyable_v<Item> && std::is_trivially_destructible_v<Item>);

  public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray& other) { *this = other; }
    GrowingArray& operator=(const GrowingArray& other)
    {
        if (this != &other) {
            // Freeing first means reserve allocates exactly the source's size, so a copy's
            // capacity equals the source's size. An empty source leaves a null pointer, and
            // skipping memcpy avoids passing it null.
            clear();
            reserve(other.m_size);
            if (other.m_size)
                std::memcpy(m_items, other.m_items, other.m_size * sizeof(Item));
            m_size = other.m_size;
        }
        return *this;
    }
    GrowingArray(GrowingArray&& other) noexcept { *this = std::move(other); }
    GrowingArray& operator=(GrowingArray&& other) noexcept
    {
        if (this != &other) {
            // The source keeps a null pointer and zero sizes, so its own destructor frees nothing.
            std::free(m_items);
            m_items = std::exchange(other.m_items, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }
    ~GrowingArray() { std::free(m_items); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t capacity() const { return m_capacity; }
    Item& operator[](std::size_t i) { return m_items[i]; }
    const Item& operator[](std::size_t i) const { return m_items[i]; }
    Item* begin() { return m_items; }
    Item* end() { return m_items + m_size; }
    const Item* begin() const { return m_items; }
    const Item* end() const { return m_items + m_size; }
    operator std::span<const Item>() const { return {m_items, m_size}; }

    void push_back(const Item& item)
    {
        if (m_size == m_capacity)
            reserve(std::max<std::size_t>(16, m_capacity * 2));
        m_items[m_size++] = item;
    }

    // New items are `fill`.
    void resize(std::size_t size, const Item& fill = Item{})
    {
        if (size > m_capacity)
            reserve(std::max(size, m_capacity * 2));
        if (size > m_size)
            std::fill(m_items + m_size, m_items + size, fill);
        // Shrinking only lowers the size; the memory stays until clear or destruction.
        m_size = size;
    }

    void reserve(std::size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        // Otherwise capacity * sizeof(Item) would wrap to a small size and realloc would return a
        // block too short for the items.
        if (capacity > std::size_t(-1) / sizeof(Item))
            throw std::bad_alloc();
        // On failure realloc leaves the old block untouched, so the throw leaves the array as it
        // was.
        void* grown = std::realloc(m_items, capacity * sizeof(Item));
        if (!grown)
            throw std::bad_alloc();
        m_items = static_cast<Item*>(grown);
        m_capacity = capacity;
    }

    void clear()
    {
        // Unlike std::vector::clear, this also frees the memory and drops the capacity to zero.
        std::free(std::exchange(m_items, nullptr));
        m_size = 0;
        m_capacity = 0;
    }

  private:
    Item* m_items = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace office
