#pragma once

#include "platform/office/CellFormat.h"
#include "platform/office/CellMap.h"
#include "platform/office/CellRange.h"
#include "platform/office/GrowingArray.h"
#include "platform/office/MergeIndex.h"
#include "platform/office/PageSetup.h"
#include "platform/office/Picture.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace office
{

// Geometry of the grid.
inline constexpr double kDefaultRowHeight = 14.25;  // points
inline constexpr double kDefaultColumnWidth = 8.38; // characters
inline constexpr double kPointsPerPixel = 0.75;     // 96 dpi

// Pixels of a column width in characters (Excel's rule for an 8-pixel digit).
int columnWidthPixels(double characters);

// One worksheet held in memory: cells with literal text values and formats,
// merged areas, border lines on the grid, row heights, column widths,
// pictures, page set-up and protection. Rows and columns are 1-based.
//
// Writes follow Excel: a refused value changes nothing; flags only switch on;
// a value goes into every cell of an unmerged range but only into the
// top-left cell of a merged area; border lines are shared between the cells
// on either side and the last write wins.
class Sheet
{
  public:
    explicit Sheet(std::string name = "Sheet1");

    const std::string& name() const { return m_name; }

    // Cell writes. Ranges of more than kMaxCellsPerWrite cells, or outside
    // the grid (1 .. kMaxModelRows, 1 .. kMaxColumns), are refused.
    static constexpr std::int64_t kMaxCellsPerWrite = std::int64_t(1) << 22;
    void setValue(const CellRange& range, std::string_view text);
    void merge(const CellRange& range);
    void applyFormat(const CellRange& range, const FormatPatch& patch);
    // setValue, applyFormat and (when given) setAllLines in one pass over the
    // cells, with the same result as the three calls in that order.
    void writeCells(const CellRange& range, std::string_view text, const FormatPatch& patch,
                    std::optional<LineStyle> lines);
    // Font-name index for applyFormat; the empty name gives -1 (refused).
    int fontNameIndex(std::string_view name);

    // Border lines (Borders.LineStyle, Borders(edge), BorderAround, Borders.Color).
    enum class Edge { Left, Top, Bottom, Right };
    void setAllLines(const CellRange& range, LineStyle style);
    void setEdgeLine(const CellRange& range, Edge edge, LineStyle style);
    void setOutline(const CellRange& range, LineStyle style);
    void setLineColor(const CellRange& range, std::uint32_t rgb);

    // Geometry. Refused outside 0..255 characters and 0..409 points.
    void setColumnWidth(int firstColumn, int lastColumn, double characters);
    void setRowHeight(int firstRow, int lastRow, double points);
    double columnWidth(int column) const; // characters
    double columnWidthPoints(int column) const;
    double rowHeight(int row) const; // points, as set
    // Height of a row as laid out and printed: whole pixels at 96 dpi.
    double rowLayoutHeight(int row) const;
    // Points from the sheet's top-left corner to the top of a row and to the
    // left of a column, on laid-out heights (row kMaxModelRows + 1 and column
    // kMaxColumns + 1 give the far edges). Kept as running sums.
    double rowTop(int row) const;
    double columnLeft(int column) const;
    // The row and the column under a point at offset y or x (>= 0) from the
    // sheet's top-left corner; the last row or column beyond the sheet.
    int rowAt(double y) const;
    int columnAt(double x) const;
    bool hasCustomRowHeights() const { return !m_rowHeights.empty(); }
    int lastCustomColumn() const { return int(m_columnWidths.size()) - 1; }
    int lastCustomRow() const { return int(m_rowHeights.size()) - 1; }

    // Pictures at (left, top) in points from the sheet's top-left corner, of
    // the given size in points. Returns false when the file is missing or not
    // an image; nothing is added then, and a file that exists but cannot be
    // read as a picture is listed in unreadablePictures (once).
    // With PictureFit::Proportional the picture keeps its shape: as large as
    // fits the box, centred in it.
    bool insertPicture(const std::string& file, double left, double top, double width,
                       double height, PictureFit fit = PictureFit::Stretch);
    // The same for a picture already read from file by readPictureFile (so
    // that the reading may run elsewhere); nothing when it could not be read.
    bool placePicture(const std::string& file, std::optional<Picture> read, double left, double top,
                      double width, double height, PictureFit fit = PictureFit::Stretch);
    const std::vector<Picture>& pictures() const { return m_pictures; }
    const std::vector<std::string>& unreadablePictures() const { return m_unreadablePictures; }
    // Left/top of a picture in points, from its anchor cell and offset.
    double pictureLeft(const Picture& picture) const;
    double pictureTop(const Picture& picture) const;

    PageSetup& pageSetup() { return m_pageSetup; }
    const PageSetup& pageSetup() const { return m_pageSetup; }

    void protect(std::string password);
    bool isProtected() const { return m_protected; }
    const std::string& password() const { return m_password; }

    // Reads.
    std::string_view text(int row, int column) const;
    CellFormat format(int row, int column) const;
    const std::string& fontName(const CellFormat& format) const; // "" for the default
    // Line on the top edge of (row, column) and on its left edge.
    GridLine topLine(int row, int column) const;
    GridLine leftLine(int row, int column) const;
    // The merged area holding the cell, if any.
    std::optional<CellRange> mergedArea(int row, int column) const;
    std::vector<CellRange> mergedAreas() const;
    // Cells written or formatted so far; nothing when the sheet is untouched.
    std::optional<CellRange> usedRange() const;

    // Raw grid for the writer and the painter. A cell of a merged area other
    // than its top-left may have no entry while it reads the top-left's
    // format (see formatId); its text and lines are then empty.
    struct Entry {
        std::uint32_t text = 0;   // index into the text table, 0: empty
        std::uint16_t format = 0; // index into the format table, 0: default
        std::uint8_t top = 0;     // encoded line on the top edge
        std::uint8_t left = 0;    // encoded line on the left edge
    };
    const CellMap<Entry>& grid() const { return m_grid; }
    const Entry* entry(int row, int column) const { return m_grid.find(cellKey(row, column)); }
    // Format index of a cell, with or without an entry.
    std::uint16_t formatId(int row, int column) const;
    // Whether a cell of a merged area without an entry, not its top-left,
    // reads the top-left's format.
    bool readsTopLeftFormat(int row, int column) const { return sharingArea(row, column); }
    // Cells the sheet holds: its entries and the cells of merged areas that
    // share the top-left's format without one.
    std::size_t cellCount() const { return m_grid.size() + m_sharedCells; }
    const std::string& textAt(std::uint32_t index) const { return m_texts[index]; }
    const CellFormat& formatAt(std::uint16_t index) const { return m_formats[index]; }
    std::size_t formatCount() const { return m_formats.size(); }
    GridLine decodeLine(std::uint8_t code) const;
    std::size_t memoryBytes() const;

  private:
    std::uint32_t internText(std::string_view text);
    void growTextIndex();
    int internFormat(const CellFormat& format); // -1 when the table is full
    std::uint8_t encodeLine(LineStyle style, std::uint32_t rgb);
    void touch(const CellRange& range);
    std::uint16_t patched(std::uint16_t format, const FormatPatch& patch);
    void removeMerge(std::uint32_t index);
    // Merged areas whose cells without an entry read the top-left's format.
    void prepareSharing(const CellRange& range, bool share);
    void unshare(std::uint32_t index);
    // The sharing area of a cell other than its top-left, if any.
    const CellRange* sharingArea(int row, int column) const;
    // The same for a cell whose merged area is known: `merged`, its number or -1.
    const CellRange* sharingArea(int row, int column, std::int64_t merged) const;
    // The entry of a cell, made when missing with the format it reads; a
    // sharing cell is left without one (nullptr) when `skipShared`.
    Entry* entryFor(int row, int column, std::uint64_t key, bool skipShared = false);
    // The same for a cell whose merged area is known (see sharingArea).
    Entry* entryIn(int row, int column, std::uint64_t key, std::int64_t merged, bool skipShared);
    template <typename Member, typename Encode>
    void writeLine(int row, int column, Member member, LineStyle style, Encode&& encode);
    void shareBytes(Picture& picture); // with an earlier picture of the same bytes
    template <typename F> void forEachCell(const CellRange& range, F&& f);

    std::string m_name;
    CellMap<Entry> m_grid;
    std::deque<std::string> m_texts;
    // Open-addressing index of the texts: (hash, id) slots, id 0 for none.
    struct TextSlot {
        std::uint32_t hash = 0;
        std::uint32_t id = 0;
    };
    std::vector<TextSlot> m_textSlots;
    std::vector<CellFormat> m_formats;
    std::unordered_map<CellFormat, std::uint16_t, CellFormatHash> m_formatIds;
    std::vector<std::string> m_fontNames;
    std::vector<std::uint32_t> m_palette;
    GrowingArray<CellRange> m_merges; // removed areas have firstRow 0
    MergeIndex m_mergeOf;            // cell -> index into m_merges
    // By area: its cells without an entry, but the top-left, read the
    // top-left's format (it was written over the whole area); they count in
    // m_sharedCells.
    std::vector<bool> m_sharedFormat;
    std::size_t m_sharedCells = 0;
    std::vector<double> m_columnWidths; // index = column; < 0: default
    std::vector<float> m_rowHeights;    // index = row; < 0: default
    std::vector<Picture> m_pictures;
    std::unordered_multimap<std::size_t, std::size_t> m_pictureHashes; // bytes -> first holder
    std::vector<std::string> m_unreadablePictures;
    // Running sums of laid-out heights and widths over the custom part of the
    // grid: entry i is the offset of row (column) i; rebuilt after a change.
    mutable std::vector<double> m_rowTops;
    mutable std::vector<double> m_columnLefts;
    mutable bool m_rowTopsValid = false;
    mutable bool m_columnLeftsValid = false;
    PageSetup m_pageSetup;
    bool m_protected = false;
    std::string m_password;
    bool m_used = false;
    CellRange m_bounds;
};

} // namespace office
