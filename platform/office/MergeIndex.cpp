/*
 * Keeps, for each row, a list of area numbers sorted by first column, so a cell's area can be
 * found by binary search. All lists live in a shared store of 65536-number chunks, and each list
 * occupies a power-of-two slot there. A full list moves to a slot twice as large and returns its
 * old slot to a free list for its size, which later allocations of that size reuse first. add and
 * remove walk every row an area spans. The areas span must hold the same ranges on remove as on
 * add, because lists are searched and ordered through it.
 */
#include "platform/office/MergeIndex.h"

#include <algorithm>
#include <bit>

namespace office
{

namespace
{

int classOf(std::uint16_t capacity)
{
    // Capacities are powers of two, so the trailing-zero count is their log2: capacity 8 gives
    // class 3.
    return std::countr_zero(unsigned(capacity));
}

} // namespace

std::uint32_t MergeIndex::allocate(std::uint16_t capacity)
{
    std::vector<std::uint32_t>& free = m_free[classOf(capacity)];
    // A freed slot of the same capacity is reused before any new space is taken from a chunk.
    if (!free.empty()) {
        const std::uint32_t offset = free.back();
        free.pop_back();
        return offset;
    }
    // A slot must lie inside one chunk, so space left at a chunk's end is abandoned: with 65530
    // used, a slot of 8 starts a new chunk.
    if (m_chunks.empty() || m_used + capacity > kChunk) {
        m_chunks.emplace_back(kChunk, 0);
        m_used = 0;
    }
    // The chunk index goes in the high bits and the position in the low 16 bits, which item()
    // splits apart again: chunk 2, position 5 gives 0x20005.
    const std::uint32_t offset = (std::uint32_t(m_chunks.size() - 1) << kChunkBits) | m_used;
    m_used += capacity;
    return offset;
}

void MergeIndex::release(std::uint32_t offset, std::uint16_t capacity)
{
    // Capacity 0 marks a row that never had a slot, so there is nothing to return.
    if (capacity)
        m_free[classOf(capacity)].push_back(offset);
}

void MergeIndex::insert(int row, std::uint32_t number, std::span<const CellRange> areas)
{
    if (m_rows.size() <= std::size_t(row))
        m_rows.resize(std::size_t(row) + 1);
    Row& r = m_rows[std::size_t(row)];
    if (r.size == r.capacity) {
        const auto capacity = std::uint16_t(r.capacity ? r.capacity * 2 : 1);
        const std::uint32_t offset = allocate(capacity);
        // The numbers are copied before the old slot is released, and the release only queues the
        // slot for later reuse.
        for (std::uint32_t i = 0; i < r.size; ++i)
            item(offset + i) = item(r.offset + i);
        release(r.offset, r.capacity);
        r.offset = offset;
        r.capacity = capacity;
    }
    const int column = areas[number].firstColumn;
    std::uint32_t at = r.size;
    // One insertion-sort step from the end shifts areas that start further right. An area starting
    // at the same column stays after those already there, and areas added left to right need no
    // shifting.
    while (at > 0 && areas[item(r.offset + at - 1)].firstColumn > column) {
        item(r.offset + at) = item(r.offset + at - 1);
        --at;
    }
    item(r.offset + at) = number;
    ++r.size;
}

void MergeIndex::add(std::uint32_t number, std::span<const CellRange> areas)
{
    const CellRange& area = areas[number];
    for (int row = area.firstRow; row <= area.lastRow; ++row)
        insert(row, number, areas);
    ++m_live;
}

void MergeIndex::remove(std::uint32_t number, std::span<const CellRange> areas)
{
    const CellRange& area = areas[number];
    for (int row = area.firstRow; row <= area.lastRow; ++row) {
        // Rows past the end of m_rows never received a list, so no later row can hold the number
        // either.
        if (std::size_t(row) >= m_rows.size())
            break;
        Row& r = m_rows[std::size_t(row)];
        std::uint32_t at = 0;
        while (at < r.size && item(r.offset + at) != number)
            ++at;
        // A row that does not hold the number is left unchanged.
        if (at == r.size)
            continue;
        for (; at + 1 < r.size; ++at)
            item(r.offset + at) = item(r.offset + at + 1);
        // An emptied row gives back its slot and returns to capacity 0, so its next insert starts
        // again from a slot of 1.
        if (--r.size == 0) {
            release(r.offset, r.capacity);
            r = Row{};
        }
    }
    --m_live;
}

std::int64_t MergeIndex::find(int row, int column, std::span<const CellRange> areas) const
{
    if (row < 0 || std::size_t(row) >= m_rows.size())
        return -1;
    const Row& r = m_rows[std::size_t(row)];
    // The last area of the row that begins at or before the column.
    std::uint32_t low = 0, high = r.size;
    while (low < high) {
        const std::uint32_t mid = (low + high) / 2;
        // This is an upper-bound search: low ends as the count of areas starting at or before the
        // column. With first columns 2, 5, 9 and column 6, low is 2, so the candidate is the area
        // starting at 5.
        if (areas[item(r.offset + mid)].firstColumn <= column)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == 0)
        return -1;
    const std::uint32_t number = item(r.offset + low - 1);
    // Areas do not overlap, so only that candidate can hold the column.
    return column <= areas[number].lastColumn ? std::int64_t(number) : -1;
}

std::size_t MergeIndex::memoryBytes() const
{
    // Every chunk counts in full at 4 bytes a number, including its abandoned tail and freed
    // slots.
    std::size_t bytes = m_rows.capacity() * sizeof(Row) + m_chunks.size() * kChunk * 4;
    for (const std::vector<std::uint32_t>& free : m_free)
        bytes += free.capacity() * sizeof(std::uint32_t);
    return bytes;
}

} // namespace office
