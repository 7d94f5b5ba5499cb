#include "platform/office/Sheet.h"

#include "platform/office/PictureFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace office
{

namespace
{

constexpr std::uint8_t kStyleMask = 0x03;
constexpr std::size_t kMaxPaletteSize = 64;
constexpr double kMaxRowHeight = 409;
constexpr double kMaxColumnWidth = 255;

} // namespace

int columnWidthPixels(double characters)
{
    if (characters <= 0)
        return 0;
    if (characters < 1)
        return int(std::lround(characters * 13));
    return int(std::lround(characters * 8)) + 5;
}

Sheet::Sheet(std::string name) : m_name(std::move(name))
{
    m_texts.emplace_back();
    m_formats.emplace_back();
    m_formatIds.emplace(CellFormat{}, 0);
    m_fontNames.emplace_back();
    m_palette.push_back(0);
}

template <typename F> void Sheet::forEachCell(const CellRange& range, F&& f)
{
    for (int row = range.firstRow; row <= range.lastRow; ++row)
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            f(row, column, cellKey(row, column));
}

void Sheet::touch(const CellRange& range)
{
    if (!m_used) {
        m_bounds = range;
        m_used = true;
        return;
    }
    m_bounds.firstRow = std::min(m_bounds.firstRow, range.firstRow);
    m_bounds.firstColumn = std::min(m_bounds.firstColumn, range.firstColumn);
    m_bounds.lastRow = std::max(m_bounds.lastRow, range.lastRow);
    m_bounds.lastColumn = std::max(m_bounds.lastColumn, range.lastColumn);
}

std::uint32_t Sheet::internText(std::string_view text)
{
    if (text.empty())
        return 0;
    if (m_texts.size() * 4 > m_textSlots.size() * 3)
        growTextIndex();
    const auto hash = std::uint32_t(std::hash<std::string_view>()(text));
    const std::size_t mask = m_textSlots.size() - 1;
    std::size_t i = hash & mask;
    for (; m_textSlots[i].id != 0; i = (i + 1) & mask)
        if (m_textSlots[i].hash == hash && m_texts[m_textSlots[i].id] == text)
            return m_textSlots[i].id;
    const auto id = std::uint32_t(m_texts.size());
    m_texts.emplace_back(text);
    m_textSlots[i] = {hash, id};
    return id;
}

void Sheet::growTextIndex()
{
    std::vector<TextSlot> old;
    old.swap(m_textSlots);
    m_textSlots.assign(old.empty() ? 64 : old.size() * 2, TextSlot{});
    const std::size_t mask = m_textSlots.size() - 1;
    for (const TextSlot& slot : old) {
        if (slot.id == 0)
            continue;
        std::size_t i = slot.hash & mask;
        while (m_textSlots[i].id != 0)
            i = (i + 1) & mask;
        m_textSlots[i] = slot;
    }
}

int Sheet::internFormat(const CellFormat& format)
{
    const auto found = m_formatIds.find(format);
    if (found != m_formatIds.end())
        return found->second;
    if (m_formats.size() > 0xFFFF)
        return -1;
    const auto id = std::uint16_t(m_formats.size());
    m_formats.push_back(format);
    m_formatIds.emplace(format, id);
    return id;
}

int Sheet::fontNameIndex(std::string_view name)
{
    if (name.empty())
        return -1;
    for (std::size_t i = 1; i < m_fontNames.size(); ++i)
        if (m_fontNames[i] == name)
            return int(i);
    if (m_fontNames.size() > 0xFFFF)
        return -1;
    m_fontNames.emplace_back(name);
    return int(m_fontNames.size() - 1);
}

void Sheet::setValue(const CellRange& range, std::string_view text)
{
    if (!range.isInGrid())
        return;
    if (range.cellCount() > kMaxCellsPerWrite)
        return;
    touch(range);
    const std::uint32_t id = internText(text);
    const bool anyMerges = !m_mergeOf.empty();
    forEachCell(range, [&](int row, int column, std::uint64_t key) {
        if (anyMerges) {
            const std::int64_t m = m_mergeOf.find(row, column, m_merges);
            if (m >= 0) {
                const CellRange& area = m_merges[std::size_t(m)];
                if (row != area.firstRow || column != area.firstColumn)
                    return; // hidden cells of a merged area stay empty
            }
        }
        if (id == 0) {
            if (Entry* e = m_grid.find(key))
                e->text = 0;
        } else {
            m_grid.at(key).text = id;
        }
    });
}

const CellRange* Sheet::sharingArea(int row, int column) const
{
    if (m_sharedCells == 0)
        return nullptr;
    return sharingArea(row, column, m_mergeOf.find(row, column, m_merges));
}

const CellRange* Sheet::sharingArea(int row, int column, std::int64_t merged) const
{
    if (m_sharedCells == 0 || merged < 0 || !m_sharedFormat[std::size_t(merged)])
        return nullptr;
    const CellRange& area = m_merges[std::size_t(merged)];
    return row == area.firstRow && column == area.firstColumn ? nullptr : &area;
}

std::uint16_t Sheet::formatId(int row, int column) const
{
    if (const Entry* e = entry(row, column))
        return e->format;
    if (const CellRange* area = sharingArea(row, column))
        if (const Entry* first = entry(area->firstRow, area->firstColumn))
            return first->format;
    return 0;
}

Sheet::Entry* Sheet::entryFor(int row, int column, std::uint64_t key, bool skipShared)
{
    if (m_sharedCells == 0)
        return &m_grid.at(key);
    return entryIn(row, column, key, m_mergeOf.find(row, column, m_merges), skipShared);
}

Sheet::Entry* Sheet::entryIn(int row, int column, std::uint64_t key, std::int64_t merged,
                             bool skipShared)
{
    const CellRange* area = sharingArea(row, column, merged);
    if (!area)
        return &m_grid.at(key);
    if (Entry* e = m_grid.find(key))
        return e;
    if (skipShared)
        return nullptr;
    const std::uint16_t format = formatId(area->firstRow, area->firstColumn);
    --m_sharedCells;
    Entry& e = m_grid.at(key);
    e.format = format;
    return &e;
}

// The area's cells without an entry get one with the top-left's format.
void Sheet::unshare(std::uint32_t index)
{
    if (!m_sharedFormat[index])
        return;
    m_sharedFormat[index] = false;
    const CellRange area = m_merges[index];
    const std::uint16_t format = formatId(area.firstRow, area.firstColumn);
    forEachCell(area, [&](int row, int column, std::uint64_t key) {
        if ((row == area.firstRow && column == area.firstColumn) || m_grid.find(key))
            return;
        m_grid.at(key).format = format;
        --m_sharedCells;
    });
}

// Before a write that gives every cell of the range an entry: sharing areas
// the range cuts (or, without `share`, any it meets) stop sharing. With
// `share`, an area wholly inside whose top-left has the default format, as
// have its cells without an entry, starts sharing: the write then leaves
// those cells without one.
void Sheet::prepareSharing(const CellRange& range, bool share)
{
    if (m_mergeOf.empty())
        return;
    for (int row = range.firstRow; row <= range.lastRow; ++row)
        m_mergeOf.forEachInRowBetween(
            row, range.firstColumn, range.lastColumn, m_merges, [&](std::uint32_t m) {
                const CellRange area = m_merges[m];
                if (row != std::max(area.firstRow, range.firstRow))
                    return; // met in an earlier row
                const bool inside =
                    area.firstRow >= range.firstRow && area.lastRow <= range.lastRow &&
                    area.firstColumn >= range.firstColumn && area.lastColumn <= range.lastColumn;
                if (!inside || !share) {
                    unshare(m);
                    return;
                }
                if (m_sharedFormat[m] || formatId(area.firstRow, area.firstColumn) != 0)
                    return;
                m_sharedFormat[m] = true;
                forEachCell(area, [&](int r, int c, std::uint64_t key) {
                    if ((r != area.firstRow || c != area.firstColumn) && !m_grid.find(key))
                        ++m_sharedCells;
                });
            });
}

void Sheet::removeMerge(std::uint32_t index)
{
    m_mergeOf.remove(index, m_merges);
    m_merges[index].firstRow = 0;
}

void Sheet::merge(const CellRange& range)
{
    if (!range.isInGrid())
        return;
    if (range.isSingleCell() || range.cellCount() > kMaxCellsPerWrite)
        return;
    touch(range);
    if (!m_mergeOf.empty()) {
        std::vector<std::uint32_t> hit;
        for (int row = range.firstRow; row <= range.lastRow; ++row)
            m_mergeOf.forEachInRowBetween(row, range.firstColumn, range.lastColumn, m_merges,
                                          [&](std::uint32_t m) {
                                              if (std::find(hit.begin(), hit.end(), m) == hit.end())
                                                  hit.push_back(m);
                                          });
        for (std::uint32_t index : hit) {
            unshare(index);
            removeMerge(index);
        }
    }
    m_merges.push_back(range);
    m_sharedFormat.push_back(false);
    m_mergeOf.add(std::uint32_t(m_merges.size() - 1), m_merges);
    forEachCell(range, [&](int row, int column, std::uint64_t key) {
        if (row != range.firstRow || column != range.firstColumn)
            if (Entry* e = m_grid.find(key))
                e->text = 0;
    });
}

std::uint16_t Sheet::patched(std::uint16_t format, const FormatPatch& patch)
{
    CellFormat f = m_formats[format];
    if (patch.fontName >= 0)
        f.fontName = std::uint16_t(patch.fontName);
    if (patch.fontSize > 0)
        f.fontSize = patch.fontSize;
    f.bold |= patch.setBold;
    if (patch.setHorizontal)
        f.horizontal = patch.horizontal;
    if (patch.setVertical)
        f.vertical = patch.vertical;
    f.wrap |= patch.setWrap;
    f.shrink |= patch.setShrink;
    f.stacked |= patch.setStacked;
    const int id = internFormat(f);
    return id < 0 ? format : std::uint16_t(id);
}

void Sheet::applyFormat(const CellRange& range, const FormatPatch& patch)
{
    if (!range.isInGrid())
        return;
    if (patch.isEmpty() || range.cellCount() > kMaxCellsPerWrite)
        return;
    touch(range);
    prepareSharing(range, true);
    int lastOld = -1;
    std::uint16_t lastNew = 0;
    forEachCell(range, [&](int row, int column, std::uint64_t key) {
        Entry* e = entryFor(row, column, key, true);
        if (!e)
            return;
        if (e->format != lastOld) {
            lastOld = e->format;
            lastNew = patched(e->format, patch);
        }
        e->format = lastNew;
    });
}

void Sheet::writeCells(const CellRange& range, std::string_view text, const FormatPatch& patch,
                       std::optional<LineStyle> lines)
{
    if (!range.isInGrid())
        return;
    if (range.cellCount() > kMaxCellsPerWrite)
        return;
    touch(range);
    const std::uint32_t id = internText(text);
    const bool format = !patch.isEmpty();
    // No line clears the lines where cells have entries, colours too, as
    // setAllLines does; a style keeps the colours and gives every cell one.
    const bool clear = lines && *lines == LineStyle::None;
    const auto line = std::uint8_t(lines && !clear ? std::uint8_t(*lines) : 0);
    auto keepColor = [line](std::uint8_t old) { return std::uint8_t((old & ~kStyleMask) | line); };
    // Clearing makes the entries setValue and applyFormat would make.
    const bool create = clear ? format : id || format || line;
    if (create)
        prepareSharing(range, line == 0);
    if (clear) {
        // The lines below and right of the range, before its cells get
        // entries: a row without any is then passed over at once.
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            if (Entry* below = m_grid.find(cellKey(range.lastRow + 1, column)))
                below->top = 0;
        for (int row = range.firstRow; row <= range.lastRow; ++row)
            if (Entry* right = m_grid.find(cellKey(row, range.lastColumn + 1)))
                right->left = 0;
    }
    const bool anyMerges = !m_mergeOf.empty();
    int lastOld = -1;
    std::uint16_t lastNew = 0;
    std::int64_t m = -1; // the merged area of the cell, if any
    forEachCell(range, [&](int row, int column, std::uint64_t key) {
        bool hidden = false; // a cell of a merged area other than its top-left
        if (anyMerges) {
            // The area of the cell to the left holds this one too up to its last column.
            if (m < 0 || column == range.firstColumn ||
                column > m_merges[std::size_t(m)].lastColumn)
                m = m_mergeOf.find(row, column, m_merges);
            if (m >= 0) {
                const CellRange& area = m_merges[std::size_t(m)];
                hidden = row != area.firstRow || column != area.firstColumn;
            }
        }
        Entry* e = create                   ? entryIn(row, column, key, m, true)
                   : clear && id && !hidden ? &m_grid.at(key)
                                            : m_grid.find(key);
        if (!e)
            return;
        if (!hidden)
            e->text = id;
        if (format) {
            if (e->format != lastOld) {
                lastOld = e->format;
                lastNew = patched(e->format, patch);
            }
            e->format = lastNew;
        }
        if (clear) {
            e->top = 0;
            e->left = 0;
        } else if (line) {
            e->top = keepColor(e->top);
            e->left = keepColor(e->left);
            if (row == range.lastRow) {
                Entry& below = *entryFor(row + 1, column, cellKey(row + 1, column));
                below.top = keepColor(below.top);
            }
            if (column == range.lastColumn) {
                Entry& right = *entryFor(row, column + 1, cellKey(row, column + 1));
                right.left = keepColor(right.left);
            }
        }
    });
}

std::uint8_t Sheet::encodeLine(LineStyle style, std::uint32_t rgb)
{
    if (style == LineStyle::None)
        return 0;
    std::size_t index = std::find(m_palette.begin(), m_palette.end(), rgb) - m_palette.begin();
    if (index == m_palette.size()) {
        if (m_palette.size() < kMaxPaletteSize)
            m_palette.push_back(rgb);
        else
            index = 0;
    }
    return std::uint8_t(std::uint8_t(style) | (index << 2));
}

GridLine Sheet::decodeLine(std::uint8_t code) const
{
    return {LineStyle(code & kStyleMask), m_palette[code >> 2]};
}

// Sets the line style at one edge, keeping the colour of a line already there.
template <typename Member, typename Encode>
void Sheet::writeLine(int row, int column, Member member, LineStyle style, Encode&& encode)
{
    const std::uint64_t key = cellKey(row, column);
    if (style == LineStyle::None) {
        if (Entry* e = m_grid.find(key))
            e->*member = 0;
        return;
    }
    Entry& e = *entryFor(row, column, key);
    e.*member = encode(e.*member, style);
}

void Sheet::setAllLines(const CellRange& range, LineStyle style)
{
    if (range.cellCount() > kMaxCellsPerWrite)
        return;
    touch(range);
    auto keepColor = [](std::uint8_t old, LineStyle s) {
        return std::uint8_t((old & ~kStyleMask) | std::uint8_t(s));
    };
    for (int row = range.firstRow; row <= range.lastRow + 1; ++row)
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            writeLine(row, column, &Entry::top, style, keepColor);
    for (int row = range.firstRow; row <= range.lastRow; ++row)
        for (int column = range.firstColumn; column <= range.lastColumn + 1; ++column)
            writeLine(row, column, &Entry::left, style, keepColor);
}

void Sheet::setEdgeLine(const CellRange& range, Edge edge, LineStyle style)
{
    if (range.cellCount() > kMaxCellsPerWrite)
        return;
    touch(range);
    auto keepColor = [](std::uint8_t old, LineStyle s) {
        return std::uint8_t((old & ~kStyleMask) | std::uint8_t(s));
    };
    switch (edge) {
    case Edge::Top:
    case Edge::Bottom: {
        const int row = edge == Edge::Top ? range.firstRow : range.lastRow + 1;
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            writeLine(row, column, &Entry::top, style, keepColor);
        break;
    }
    case Edge::Left:
    case Edge::Right: {
        const int column = edge == Edge::Left ? range.firstColumn : range.lastColumn + 1;
        for (int row = range.firstRow; row <= range.lastRow; ++row)
            writeLine(row, column, &Entry::left, style, keepColor);
        break;
    }
    }
}

void Sheet::setOutline(const CellRange& range, LineStyle style)
{
    setEdgeLine(range, Edge::Left, style);
    setEdgeLine(range, Edge::Top, style);
    setEdgeLine(range, Edge::Bottom, style);
    setEdgeLine(range, Edge::Right, style);
}

void Sheet::setLineColor(const CellRange& range, std::uint32_t rgb)
{
    if (range.cellCount() > kMaxCellsPerWrite)
        return;
    touch(range);
    auto recolor = [this, rgb](std::uint8_t old, LineStyle) {
        const LineStyle style = old ? LineStyle(old & kStyleMask) : LineStyle::Thin;
        return encodeLine(style, rgb);
    };
    for (int row = range.firstRow; row <= range.lastRow + 1; ++row)
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            writeLine(row, column, &Entry::top, LineStyle::Thin, recolor);
    for (int row = range.firstRow; row <= range.lastRow; ++row)
        for (int column = range.firstColumn; column <= range.lastColumn + 1; ++column)
            writeLine(row, column, &Entry::left, LineStyle::Thin, recolor);
}

void Sheet::setColumnWidth(int firstColumn, int lastColumn, double characters)
{
    if (!(characters >= 0 && characters <= kMaxColumnWidth) || firstColumn < 1 ||
        lastColumn > kMaxColumns || firstColumn > lastColumn)
        return;
    if (int(m_columnWidths.size()) <= lastColumn)
        m_columnWidths.resize(lastColumn + 1, -1);
    std::fill(m_columnWidths.begin() + firstColumn, m_columnWidths.begin() + lastColumn + 1,
              characters);
    m_columnLeftsValid = false;
}

void Sheet::setRowHeight(int firstRow, int lastRow, double points)
{
    if (!(points >= 0 && points <= kMaxRowHeight) || firstRow < 1 || lastRow > kMaxModelRows ||
        firstRow > lastRow)
        return;
    if (int(m_rowHeights.size()) <= lastRow)
        m_rowHeights.resize(lastRow + 1, -1);
    std::fill(m_rowHeights.begin() + firstRow, m_rowHeights.begin() + lastRow + 1, float(points));
    m_rowTopsValid = false;
}

double Sheet::columnWidth(int column) const
{
    if (column < int(m_columnWidths.size()) && m_columnWidths[column] >= 0)
        return m_columnWidths[column];
    return kDefaultColumnWidth;
}

double Sheet::columnWidthPoints(int column) const
{
    return columnWidthPixels(columnWidth(column)) * kPointsPerPixel;
}

double Sheet::rowHeight(int row) const
{
    if (row < int(m_rowHeights.size()) && m_rowHeights[row] >= 0)
        return m_rowHeights[row];
    return kDefaultRowHeight;
}

// Excel lays rows out in whole pixels of a 96-dpi screen and prints that
// layout: a height that is not a whole number of pixels (0.75 pt) counts as
// the nearest one, and Excel reads it back so (5.2 pt rows are 7 pixels, 5.25
// pt). Pagination, painting and picture anchors use these heights, so that
// long pages of small rows break where Excel breaks them.
double Sheet::rowLayoutHeight(int row) const
{
    return double(std::lround(rowHeight(row) / kPointsPerPixel)) * kPointsPerPixel;
}

namespace
{

// Offsets of items 1..last+1 from the sizes of items 1..last.
template <typename Size> void runningSums(std::vector<double>& sums, int last, Size&& size)
{
    sums.assign(std::size_t(last) + 2, 0.0);
    for (int i = 1; i <= last; ++i)
        sums[std::size_t(i) + 1] = sums[std::size_t(i)] + size(i);
}

// Offset of item i: from the sums, then counted on in default sizes.
double offsetOf(const std::vector<double>& sums, int i, double defaultSize)
{
    const int known = int(sums.size()) - 1;
    if (i <= known)
        return sums[std::size_t(std::max(i, 1))];
    return sums.back() + (i - known) * defaultSize;
}

// The item under offset v, no further than `last`.
int itemAt(const std::vector<double>& sums, double v, double defaultSize, int last)
{
    if (v < sums.back()) {
        const auto above = std::upper_bound(sums.begin() + 1, sums.end(), v);
        return std::max(1, int(above - sums.begin()) - 1);
    }
    const int known = int(sums.size()) - 1;
    if (defaultSize <= 0)
        return std::min(known, last);
    const double steps = std::floor((v - sums.back()) / defaultSize);
    return int(std::min<double>(last, known + steps));
}

} // namespace

double Sheet::rowTop(int row) const
{
    if (!m_rowTopsValid) {
        runningSums(m_rowTops, std::max(0, lastCustomRow()),
                    [this](int r) { return rowLayoutHeight(r); });
        m_rowTopsValid = true;
    }
    return offsetOf(m_rowTops, row, kDefaultRowHeight);
}

double Sheet::columnLeft(int column) const
{
    if (!m_columnLeftsValid) {
        runningSums(m_columnLefts, std::max(0, lastCustomColumn()),
                    [this](int c) { return columnWidthPoints(c); });
        m_columnLeftsValid = true;
    }
    return offsetOf(m_columnLefts, column,
                    columnWidthPixels(kDefaultColumnWidth) * kPointsPerPixel);
}

int Sheet::rowAt(double y) const
{
    rowTop(1);
    return itemAt(m_rowTops, y, kDefaultRowHeight, kMaxModelRows);
}

int Sheet::columnAt(double x) const
{
    columnLeft(1);
    return itemAt(m_columnLefts, x, columnWidthPixels(kDefaultColumnWidth) * kPointsPerPixel,
                  kMaxColumns);
}

PictureBox fittedPictureBox(int pixelWidth, int pixelHeight, const PictureBox& box)
{
    if (pixelWidth <= 0 || pixelHeight <= 0 || !(box.width > 0 && box.height > 0))
        return box;
    const double scale = std::min(box.width / pixelWidth, box.height / pixelHeight);
    const double width = std::min(box.width, pixelWidth * scale);
    const double height = std::min(box.height, pixelHeight * scale);
    return {box.left + (box.width - width) / 2, box.top + (box.height - height) / 2, width, height};
}

bool Sheet::insertPicture(const std::string& file, double left, double top, double width,
                          double height, PictureFit fit)
{
    if (!(width > 0 && height > 0) || left < 0 || top < 0)
        return false;
    return placePicture(file, readPictureFile(file, width, height), left, top, width, height, fit);
}

bool Sheet::placePicture(const std::string& file, std::optional<Picture> read, double left,
                         double top, double width, double height, PictureFit fit)
{
    if (!(width > 0 && height > 0) || left < 0 || top < 0)
        return false;
    if (!read) {
        std::error_code ec;
        if (std::filesystem::exists(file, ec) &&
            std::find(m_unreadablePictures.begin(), m_unreadablePictures.end(), file) ==
                m_unreadablePictures.end())
            m_unreadablePictures.push_back(file);
        return false;
    }
    Picture picture = std::move(*read);
    shareBytes(picture);
    if (fit == PictureFit::Proportional) {
        const PictureBox box =
            fittedPictureBox(picture.pixelWidth, picture.pixelHeight, {left, top, width, height});
        left = box.left;
        top = box.top;
        width = box.width;
        height = box.height;
    }
    picture.width = width;
    picture.height = height;
    picture.anchorColumn = columnAt(left);
    picture.anchorRow = rowAt(top);
    picture.offsetX = left - columnLeft(picture.anchorColumn);
    picture.offsetY = top - rowTop(picture.anchorRow);
    m_pictures.push_back(std::move(picture));
    return true;
}

void Sheet::shareBytes(Picture& picture)
{
    const std::size_t hash = std::hash<std::string_view>()(picture.data);
    const auto [first, last] = m_pictureHashes.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        const Picture& other = m_pictures[it->second];
        if (other.data.str() == picture.data.str()) {
            picture.data.share(other.data);
            return;
        }
    }
    m_pictureHashes.emplace(hash, m_pictures.size());
}

double Sheet::pictureLeft(const Picture& picture) const
{
    return columnLeft(picture.anchorColumn) + picture.offsetX;
}

double Sheet::pictureTop(const Picture& picture) const
{
    return rowTop(picture.anchorRow) + picture.offsetY;
}

void Sheet::protect(std::string password)
{
    m_protected = true;
    m_password = std::move(password);
}

std::string_view Sheet::text(int row, int column) const
{
    const Entry* e = entry(row, column);
    return e ? std::string_view(m_texts[e->text]) : std::string_view();
}

CellFormat Sheet::format(int row, int column) const
{
    return m_formats[formatId(row, column)];
}

const std::string& Sheet::fontName(const CellFormat& format) const
{
    return m_fontNames[format.fontName];
}

GridLine Sheet::topLine(int row, int column) const
{
    const Entry* e = entry(row, column);
    return e ? decodeLine(e->top) : GridLine{};
}

GridLine Sheet::leftLine(int row, int column) const
{
    const Entry* e = entry(row, column);
    return e ? decodeLine(e->left) : GridLine{};
}

std::optional<CellRange> Sheet::mergedArea(int row, int column) const
{
    const std::int64_t m = m_mergeOf.find(row, column, m_merges);
    if (m >= 0)
        return m_merges[std::size_t(m)];
    return std::nullopt;
}

std::vector<CellRange> Sheet::mergedAreas() const
{
    std::vector<CellRange> live;
    live.reserve(m_mergeOf.liveCount());
    for (const CellRange& area : m_merges)
        if (area.firstRow != 0)
            live.push_back(area);
    return live;
}

std::optional<CellRange> Sheet::usedRange() const
{
    if (!m_used)
        return std::nullopt;
    return m_bounds;
}

std::size_t Sheet::memoryBytes() const
{
    std::size_t bytes = m_grid.memoryBytes() + m_mergeOf.memoryBytes();
    for (const std::string& t : m_texts)
        bytes += sizeof(std::string) + (t.capacity() > 15 ? t.capacity() : 0);
    bytes += m_textSlots.capacity() * sizeof(TextSlot);
    bytes += m_formats.capacity() * sizeof(CellFormat) * 3;
    bytes += m_merges.capacity() * sizeof(CellRange) + m_sharedFormat.capacity() / 8;
    bytes += m_columnWidths.capacity() * sizeof(double) + m_rowHeights.capacity() * sizeof(float);
    bytes += (m_rowTops.capacity() + m_columnLefts.capacity()) * sizeof(double);
    for (const auto& [hash, first] : m_pictureHashes) // every picture's bytes once
        bytes += m_pictures[first].data.capacity() + 48;
    return bytes;
}

} // namespace office
