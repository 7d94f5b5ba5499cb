#pragma once

#include "platform/office/CellRange.h"
#include "platform/office/GrowingArray.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace office
{

// Which merged area holds a cell: for every row, the numbers of the areas
// crossing it, ordered by first column. The areas never overlap, so the
// areas of a row are ordered by their last columns too. Costs a few bytes a
// row and a number per row an area crosses, instead of an entry per cell.
// The caller keeps the areas; every call gets them by number.
class MergeIndex
{
  public:
    void add(std::uint32_t number, std::span<const CellRange> areas);
    void remove(std::uint32_t number, std::span<const CellRange> areas);
    // The number of the area holding the cell, or -1.
    std::int64_t find(int row, int column, std::span<const CellRange> areas) const;
    // The areas crossing a row between two columns, in column order.
    template <typename F>
    void forEachInRowBetween(int row, int firstColumn, int lastColumn,
                             std::span<const CellRange> areas, F&& f) const
    {
        if (row < 0 || std::size_t(row) >= m_rows.size())
            return;
        const Row& r = m_rows[std::size_t(row)];
        // Last columns rise with first columns: skip those ending before.
        std::uint32_t low = 0, high = r.size;
        while (low < high) {
            const std::uint32_t mid = (low + high) / 2;
            if (areas[item(r.offset + mid)].lastColumn < firstColumn)
                low = mid + 1;
            else
                high = mid;
        }
        for (std::uint32_t i = low; i < r.size; ++i) {
            const std::uint32_t number = item(r.offset + i);
            if (areas[number].firstColumn > lastColumn)
                break;
            f(number);
        }
    }
    bool empty() const { return m_live == 0; }
    std::size_t liveCount() const { return m_live; }
    std::size_t memoryBytes() const;

  private:
    struct Row {
        std::uint32_t offset = 0; // into the store
        std::uint16_t size = 0;
        std::uint16_t capacity = 0; // a power of two; 0: no list
    };
    // Numbers in chunks of kChunk; a list never crosses a chunk.
    static constexpr std::uint32_t kChunkBits = 16;
    static constexpr std::uint32_t kChunk = 1u << kChunkBits;
    static constexpr int kClasses = 15; // capacities 1 .. 16384

    std::uint32_t& item(std::uint32_t at) { return m_chunks[at >> kChunkBits][at & (kChunk - 1)]; }
    std::uint32_t item(std::uint32_t at) const
    {
        return m_chunks[at >> kChunkBits][at & (kChunk - 1)];
    }
    std::uint32_t allocate(std::uint16_t capacity);
    void release(std::uint32_t offset, std::uint16_t capacity);
    void insert(int row, std::uint32_t number, std::span<const CellRange> areas);

    GrowingArray<Row> m_rows; // index = row
    std::vector<std::vector<std::uint32_t>> m_chunks;
    std::uint32_t m_used = 0; // of the last chunk
    std::vector<std::uint32_t> m_free[kClasses];
    std::size_t m_live = 0;
};

} // namespace office
