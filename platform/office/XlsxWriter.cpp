#include "platform/office/XlsxWriter.h"

#include "platform/db/LeftoverFiles.h"
#include "platform/office/FontResolver.h"
#include "platform/office/Pagination.h"
#include "platform/office/TextFit.h"
#include "platform/office/ZipArchive.h"
#include "platform/office/ZipMember.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace office
{

namespace
{

constexpr std::size_t kMaxStringChars = 32767;
// A long sheet continues on further worksheets, each within what every
// viewer keeps: Excel and libxlsxwriter keep at most 1,023 manual breaks
// (a sheet broken only automatically is never split for them),
// LibreOffice draws pictures deeper than about 170,000 pt at that depth, and
// the file's count of merged areas is 16-bit. A part also holds at most
// kMaxRows rows.
constexpr std::size_t kMaxBreaksPerWorksheet = 999; // 1,000 pages
constexpr double kMaxPictureDepth = 150000; // points
constexpr std::size_t kMaxMergesPerWorksheet = 60000;
// From this many cells a workbook is written in constant memory (its texts
// then go into the cells themselves instead of the shared-string table).
constexpr std::size_t kStreamedCells = 1000000;
constexpr std::uint8_t kPaperA4 = 9;
constexpr int kStackedRotation = 270; // written as textRotation="255"
constexpr double kTextPadding = kCellTextPadding;

// A font name written in CJK characters, or the Latin name of a Chinese face.
bool isChineseFont(std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        if (lead >= 0xE3 || (lead == 0xE2 && next >= 0xBA)) // U+2E80 and above
            return true;
    }
    static const char* const latinNames[] = {
        "SimSun", "NSimSun",     "SimHei",  "KaiTi",   "FangSong",   "Microsoft YaHei",
        "STSong", "STZhongsong", "STKaiti", "STXihei", "STFangsong", "DengXian"};
    for (const char* latin : latinNames)
        if (name.size() >= std::strlen(latin) &&
            strncasecmp(name.data(), latin, std::strlen(latin)) == 0)
            return true;
    return false;
}

// Width of a line of text in ems, wide characters (U+2000 and above: CJK,
// box drawing, marks such as ◎) at 1 em and others at 0.6, on the generous
// side of what the faces draw.
double estimatedEms(std::string_view text)
{
    double ems = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if ((lead & 0xC0) == 0x80)
            continue;
        ems += estimatedCharEms(lead);
    }
    return ems;
}

// Stacked text that wraps into further columns, laid out as Excel and the
// page painter lay it (columns left to right, as many characters in each as
// whole line pitches fit in the cell's height less 2 pt), given back as the
// same grid of characters in horizontal lines: LibreOffice draws stacked text
// in one column only and cuts what leaves the cell. A short last column is
// filled with ideographic spaces. Empty when the text fits one column, when
// the face's line pitch is unknown or when the lines would not fit across.
std::string stackedColumnsAsLines(std::string_view text, double height, double width,
                                  double fontSize, double lineSpacingEm)
{
    if (lineSpacingEm <= 0 || fontSize <= 0)
        return {};
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
            ++n;
        if (text[i] != '\r' && text[i] != '\n')
            chars.push_back(text.substr(i, n));
        i += n;
    }
    const double pitch = lineSpacingEm * fontSize;
    const std::size_t perColumn =
        std::max<std::size_t>(1, std::size_t(std::floor((height - 2) / pitch + 1e-9)));
    if (chars.size() <= perColumn)
        return {};
    const std::size_t columns = (chars.size() + perColumn - 1) / perColumn;
    if (double(columns) * fontSize > width - 2 * kTextPadding)
        return {};
    std::string lines;
    for (std::size_t i = 0; i < perColumn; ++i) {
        if (i > 0)
            lines += '\n';
        for (std::size_t k = 0; k < columns; ++k) {
            const std::size_t at = k * perColumn + i;
            lines += at < chars.size() ? chars[at] : std::string_view("\u3000");
        }
    }
    return lines;
}

// Whether the text holds a character beyond U+FFFF (a four-byte sequence):
// LibreOffice draws each half of its surrogate pair on a line of its own in
// stacked text, as two empty boxes.
bool hasSupplementaryCharacter(std::string_view text)
{
    unsigned char highest = 0; // a loop without an early exit, which vectorises
    for (const char c : text)
        highest = std::max(highest, static_cast<unsigned char>(c));
    return highest >= 0xF0;
}

// Stacked text given back as one character a line, line breaks left out as
// the painter leaves them out of a stack.
std::string stackedAsLines(std::string_view text)
{
    std::string lines;
    lines.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
            ++n;
        if (text[i] != '\r' && text[i] != '\n') {
            if (!lines.empty())
                lines += '\n';
            lines.append(text.substr(i, n));
        }
        i += n;
    }
    return lines;
}

// Chinese fonts get the GB2312 charset (134), without which Excel and WPS may
// show a Western face for 宋体 or 华文中宋. libxlsxwriter 1.1.4 does not write
// a font's charset, so it goes into the saved styles part afterwards, after
// the font's family (the schema's order).
std::string withChineseCharsets(const std::string& styles)
{
    std::string out;
    out.reserve(styles.size() + 256);
    std::size_t at = 0;
    for (std::size_t font; (font = styles.find("<font>", at)) != std::string::npos;) {
        const std::size_t end = styles.find("</font>", font);
        if (end == std::string::npos)
            break;
        const std::string_view body(styles.data() + font, end - font);
        const std::size_t nameAt = body.find("<name val=\"");
        std::size_t insertAt = std::string::npos;
        if (nameAt != std::string_view::npos) {
            const std::size_t nameStart = nameAt + 11;
            const std::size_t nameEnd = body.find('"', nameStart);
            if (nameEnd != std::string_view::npos &&
                isChineseFont(body.substr(nameStart, nameEnd - nameStart))) {
                const std::size_t family = body.find("<family ", nameEnd);
                const std::size_t after =
                    body.find("/>", family == std::string_view::npos ? nameEnd : family);
                if (after != std::string_view::npos &&
                    body.find("<charset") == std::string_view::npos)
                    insertAt = font + after + 2;
            }
        }
        if (insertAt == std::string::npos) {
            out.append(styles, at, end - at);
        } else {
            out.append(styles, at, insertAt - at);
            out += "<charset val=\"134\"/>";
            out.append(styles, insertAt, end - insertAt);
        }
        at = end;
    }
    out.append(styles, at, std::string::npos);
    return out;
}

// Pictures are anchored by the cell under their top-left corner and their
// size (one-cell anchors): a picture placed between two cells, as
// libxlsxwriter 1.1.4 writes every one, is stretched by a viewer whose columns
// are wider than Excel's (LibreOffice), and so loses its shape. The size is
// the one libxlsxwriter gives the picture itself.
std::string withOneCellAnchors(const std::string& drawing)
{
    static constexpr std::string_view kOpen = "<xdr:twoCellAnchor";
    static constexpr std::string_view kClose = "</xdr:twoCellAnchor>";
    std::string out;
    out.reserve(drawing.size());
    std::size_t at = 0;
    for (std::size_t open; (open = drawing.find(kOpen, at)) != std::string::npos;) {
        const std::size_t body = drawing.find('>', open);
        const std::size_t close = drawing.find(kClose, open);
        if (body == std::string::npos || close == std::string::npos)
            break;
        const std::string_view anchor(drawing.data() + body + 1, close - body - 1);
        const std::size_t to = anchor.find("<xdr:to>");
        const std::size_t toEnd = anchor.find("</xdr:to>");
        const std::size_t pic = anchor.find("<xdr:pic>");
        const std::size_t ext = anchor.find("<a:ext ", anchor.find("<a:xfrm", pic));
        const std::size_t extEnd = anchor.find("/>", ext);
        out.append(drawing, at, open - at);
        at = close + kClose.size();
        if (to == std::string_view::npos || toEnd == std::string_view::npos ||
            pic == std::string_view::npos || ext == std::string_view::npos ||
            extEnd == std::string_view::npos || toEnd > pic) {
            out.append(drawing, open, at - open);
            continue;
        }
        out += "<xdr:oneCellAnchor>";
        out += anchor.substr(0, to);
        out += "<xdr:ext ";
        out += anchor.substr(ext + 7, extEnd + 2 - ext - 7);
        out += anchor.substr(toEnd + 9);
        out += "</xdr:oneCellAnchor>";
    }
    out.append(drawing, at, std::string::npos);
    return out;
}

struct Lines {
    std::uint8_t top = 0, bottom = 0, left = 0, right = 0;
};

// Rows firstRow .. lastRow of a sheet, written to a worksheet of their own
// from its row 1.
struct WorksheetPart {
    int firstRow = 1;
    int lastRow = kMaxModelRows;
    int firstPage = 1;
    int lastPage = 1;
    double defaultRowHeight = kDefaultRowHeight; // as written in the worksheet
    lxw_worksheet* ws = nullptr;
};

// Splits a sheet at page starts into parts short enough for every viewer; a
// part never ends inside a merged area or a picture. One part when the sheet
// is short.
std::vector<WorksheetPart> worksheetParts(const Sheet& sheet, const Pagination& pages,
                                          const std::vector<CellRange>& mergedAreas)
{
    const std::vector<int> starts = pages.pageStartRows();
    const int count = int(starts.size());
    // Rows at which no part may begin: inside a merged area or a picture.
    std::vector<std::pair<int, int>> spans; // (first, last) rows that stay together
    std::vector<int> mergesAt;              // first row of every merged area, sorted
    for (const CellRange& area : mergedAreas) {
        mergesAt.push_back(area.firstRow);
        if (area.lastRow > area.firstRow)
            spans.emplace_back(area.firstRow, area.lastRow);
    }
    std::sort(mergesAt.begin(), mergesAt.end());
    for (const Picture& p : sheet.pictures()) {
        const int top = sheet.rowAt(std::max(0.0, sheet.pictureTop(p)));
        const int bottom = sheet.rowAt(std::max(0.0, sheet.pictureTop(p) + p.height - 1e-6));
        if (bottom > top)
            spans.emplace_back(top, bottom);
    }
    std::vector<char> cuttable(std::size_t(count), 1);
    for (const auto& [first, last] : spans) {
        auto at = std::upper_bound(starts.begin(), starts.end(), first);
        for (; at != starts.end() && *at <= last; ++at)
            cuttable[std::size_t(at - starts.begin())] = 0;
    }
    const bool pictures = !sheet.pictures().empty();
    auto merges = [&](int firstRow, int lastRow) {
        return std::size_t(std::lower_bound(mergesAt.begin(), mergesAt.end(), lastRow + 1) -
                           std::lower_bound(mergesAt.begin(), mergesAt.end(), firstRow));
    };
    const std::vector<int> breaks(sheet.pageSetup().rowBreaks.begin(),
                                  sheet.pageSetup().rowBreaks.end());
    auto breaksIn = [&](int firstRow, int lastRow) { // manual breaks after the first row
        return std::size_t(std::upper_bound(breaks.begin(), breaks.end(), lastRow) -
                           std::upper_bound(breaks.begin(), breaks.end(), firstRow));
    };
    auto fits = [&](int firstPage, int endPage) { // pages firstPage .. endPage - 1, 0-based
        const int firstRow = starts[std::size_t(firstPage)];
        const int lastRow = endPage < count ? starts[std::size_t(endPage)] - 1 : pages.lastRow();
        if (lastRow - firstRow >= kMaxRows)
            return false;
        return breaksIn(firstRow, lastRow) <= kMaxBreaksPerWorksheet &&
               (!pictures || sheet.rowTop(lastRow + 1) - sheet.rowTop(firstRow) <= kMaxPictureDepth) &&
               merges(firstRow, lastRow) <= kMaxMergesPerWorksheet;
    };

    std::vector<WorksheetPart> parts;
    int first = 0;
    while (first < count) {
        int end = first + 1; // the part holds pages first .. end - 1
        while (end < count && fits(first, end + 1))
            ++end;
        // Back to a page start where the part may end; on when there is none.
        int cut = end;
        while (cut < count && cut > first + 1 && !cuttable[std::size_t(cut)])
            --cut;
        if (cut < count && !cuttable[std::size_t(cut)])
            while (cut < count && !cuttable[std::size_t(cut)])
                ++cut;
        end = cut;
        WorksheetPart part;
        part.firstRow = starts[std::size_t(first)];
        part.lastRow = end < count ? starts[std::size_t(end)] - 1 : kMaxModelRows;
        part.firstPage = first + 1;
        part.lastPage = end;
        parts.push_back(part);
        first = end;
    }
    if (parts.empty())
        parts.push_back({});
    parts.front().firstRow = 1;
    return parts;
}

// libxlsxwriter places a picture at the workbook's close by the heights of
// the rows it covers; in constant memory those rows are gone and every row
// counts at the worksheet's default height. A sheet can be streamed when all
// its pictures lie over rows of one height, which then becomes the default
// (every row is written with its height): that height, or the model's
// default when there are no pictures; nothing when the heights differ.
// A picture reaching past the sheet's last row has no rows to lie over and
// lands at the sheet's foot either way: it does not count.
std::optional<double> streamedRowHeight(const Sheet& sheet)
{
    std::optional<double> height;
    const double sheetBottom = sheet.rowTop(kMaxModelRows + 1);
    for (const Picture& p : sheet.pictures()) {
        if (sheet.pictureTop(p) + p.height > sheetBottom)
            continue;
        const int bottom = sheet.rowAt(std::max(0.0, sheet.pictureTop(p) + p.height - 1e-6));
        for (int row = p.anchorRow; row <= bottom; ++row) {
            const double h = sheet.rowLayoutHeight(row);
            if (height && *height != h)
                return std::nullopt;
            height = h;
        }
    }
    return height ? height : std::optional<double>(kDefaultRowHeight);
}

// A merged area met by the cells being written.
struct MergedArea : CellRange {
    int topLeftFormat = -1;      // of its top-left's entry once written; -1 before
    int formatWithoutEntry = -1; // of its other cells without one, once looked up
};

// The merged areas over the cells of each row, for rows in increasing order
// and, within a row, columns in increasing order. Areas never overlap. Areas
// already passed are let go as the rows advance.
class MergeSweep
{
  public:
    explicit MergeSweep(std::vector<CellRange> areas) : m_waiting(std::move(areas))
    {
        // Last to start at the back.
        std::sort(m_waiting.begin(), m_waiting.end(),
                  [](const CellRange& a, const CellRange& b) { return a.firstRow > b.firstRow; });
        m_capacity = m_waiting.size();
    }

    void startRow(int row)
    {
        m_active.erase(std::remove_if(m_active.begin(), m_active.end(),
                                      [row](const CellRange& a) { return a.lastRow < row; }),
                       m_active.end());
        bool added = false;
        for (; !m_waiting.empty() && m_waiting.back().firstRow <= row; m_waiting.pop_back())
            if (m_waiting.back().lastRow >= row) {
                m_active.push_back({m_waiting.back()});
                added = true;
            }
        if (added)
            std::sort(m_active.begin(), m_active.end(), [](const MergedArea& a, const MergedArea& b) {
                return a.firstColumn < b.firstColumn;
            });
        if (m_waiting.size() < m_capacity / 2) {
            m_waiting.shrink_to_fit();
            m_capacity = m_waiting.size();
        }
        m_next = 0;
    }

    // The area holding the cell of the row started last, if any.
    MergedArea* at(int column)
    {
        while (m_next < m_active.size() && m_active[m_next].lastColumn < column)
            ++m_next;
        return m_next < m_active.size() && m_active[m_next].firstColumn <= column
                   ? &m_active[m_next]
                   : nullptr;
    }

  private:
    std::vector<CellRange> m_waiting; // by first row, descending
    std::size_t m_capacity = 0;
    std::vector<MergedArea> m_active; // over the current row, by first column
    std::size_t m_next = 0;
};

// Writes one sheet of the model into one or more libxlsxwriter worksheets.
class SheetWriter
{
  public:
    // `mergedAreas`: the sheet's.
    SheetWriter(lxw_workbook* book, std::vector<WorksheetPart> parts, const Sheet& sheet,
                const Pagination& pages, std::vector<CellRange> mergedAreas)
        : m_book(book), m_parts(std::move(parts)), m_sheet(sheet), m_pages(pages),
          m_mergedAreas(std::move(mergedAreas))
    {
    }

    void write()
    {
        m_order = m_sheet.grid().order();
        m_printLastColumn = printedLastColumn();
        m_heightRows = m_sheet.lastCustomRow();
        if (m_parts.back().defaultRowHeight != kDefaultRowHeight)
            m_heightRows = std::max(m_heightRows, m_pages.lastRow());
        for (const WorksheetPart& part : m_parts) {
            writePageSetup(part);
            writeGeometry(part);
        }
        if (const auto used = m_sheet.usedRange()) {
            m_bounds = *used;
            MergeSweep merges = writeMerges();
            writeCells(merges);
        }
        m_order = {};
        writeRowHeightsUpTo(kMaxModelRows);
        writePicturesUpTo(kMaxModelRows);
        if (m_sheet.isProtected())
            for (const WorksheetPart& part : m_parts)
                worksheet_protect(part.ws,
                                  m_sheet.password().empty() ? nullptr
                                                             : m_sheet.password().c_str(),
                                  nullptr);
    }

  private:
    // The part holding a row; rows come mostly in order.
    const WorksheetPart& partOf(int row)
    {
        const WorksheetPart* p = &m_parts[m_lastPart];
        if (row >= p->firstRow && row <= p->lastRow)
            return *p;
        const auto at = std::upper_bound(
            m_parts.begin(), m_parts.end(), row,
            [](int r, const WorksheetPart& part) { return r < part.firstRow; });
        m_lastPart = at == m_parts.begin() ? 0 : std::size_t(at - m_parts.begin()) - 1;
        return m_parts[m_lastPart];
    }

    // The sheet is printed at a fixed scale, never fitted: Excel drops every
    // manual page break of a sheet that is fitted to the paper.
    void writePageSetup(const WorksheetPart& part)
    {
        lxw_worksheet* ws = part.ws;
        const PageSetup& page = m_sheet.pageSetup();
        worksheet_set_paper(ws, kPaperA4);
        if (page.orientation == Orientation::Landscape)
            worksheet_set_landscape(ws);
        else
            worksheet_set_portrait(ws);
        worksheet_set_margins(ws, page.leftMargin / 72, page.rightMargin / 72,
                              page.topMargin / 72, page.bottomMargin / 72);
        const int scale = int(std::lround(m_pages.scale() * 100));
        if (scale != 100)
            worksheet_set_print_scale(ws, uint16_t(scale));
        const int offset = part.firstRow - 1;
        std::vector<lxw_row_t> breaks;
        for (auto it = page.rowBreaks.upper_bound(part.firstRow);
             it != page.rowBreaks.end() && *it <= part.lastRow && breaks.size() < LXW_BREAKS_MAX;
             ++it)
            breaks.push_back(lxw_row_t(*it - 1 - offset));
        if (!breaks.empty()) {
            breaks.push_back(0);
            worksheet_set_h_pagebreaks(ws, breaks.data());
        }
        // Columns across pages break where this model breaks them.
        if (page.fitToPageWidth) {
            std::vector<lxw_col_t> columns;
            for (int column : m_pages.pageStartColumns())
                if (column > 1 && columns.size() < LXW_BREAKS_MAX)
                    columns.push_back(lxw_col_t(column - 1));
            if (!columns.empty()) {
                columns.push_back(0);
                worksheet_set_v_pagebreaks(ws, columns.data());
            }
        }
        const int lastRow = std::min(m_pages.lastRow(), part.lastRow) - offset;
        if (lastRow >= 1 && m_printLastColumn >= 1)
            worksheet_print_area(ws, 0, 0, lxw_row_t(lastRow - 1),
                                 lxw_col_t(m_printLastColumn - 1));
    }

    // The print area's last column: the printed extent, widened over empty
    // columns that text of the last columns runs on into, as the painter
    // draws it; other programs print nothing outside the print area. It
    // stops where the last page across would have no room for columns
    // kWiderColumnsFactor wider.
    int printedLastColumn() const
    {
        const int last = m_pages.lastColumn();
        if (last < 1 || last >= kMaxColumns)
            return last;
        const double edge = m_sheet.columnLeft(last + 1);
        double right = edge;
        // In order, the grid's blocks and texts are met about as they lie in memory.
        m_sheet.grid().forEachInOrder(m_order, [&](std::uint64_t key, const Sheet::Entry& e) {
            const CellFormat& f = m_sheet.formatAt(e.format);
            if (f.wrap || f.shrink || f.stacked || f.horizontal == HAlign::Right)
                return;
            const std::string& text = m_sheet.textAt(e.text);
            if (text.empty())
                return;
            const int column = keyColumn(key);
            const double left = m_sheet.columnLeft(column);
            const double size = f.fontSize > 0 ? f.fontSize : kDefaultFontSize;
            // Every byte is at most one em wide: most cells end well inside.
            if (left + double(text.size()) * size <= right)
                return;
            const double width = estimatedEms(text) * size + kTextPadding;
            const double end = f.horizontal == HAlign::Center
                                   ? (left + m_sheet.columnLeft(column + 1) + width) / 2
                                   : left + width;
            if (end > right && !m_sheet.mergedArea(keyRow(key), column))
                right = end;
        });
        if (right <= edge)
            return last;
        const double room = m_sheet.columnLeft(m_pages.pageStartColumns().back()) +
                            m_pages.printableArea().width() / kWiderColumnsFactor;
        int column = last;
        while (column < kMaxColumns && m_sheet.columnLeft(column + 1) < right &&
               m_sheet.columnLeft(column + 2) <= room)
            ++column;
        return column;
    }

    void writeGeometry(const WorksheetPart& part)
    {
        lxw_worksheet* ws = part.ws;
        worksheet_set_default_row(ws, part.defaultRowHeight, LXW_FALSE);
        // Pictures are anchored to cells; with this flag set, libxlsxwriter
        // would sum every row above each picture for an absolute offset that
        // the anchor does not use, which is slow on long sheets.
        ws->row_size_changed = LXW_FALSE;
        int lastColumn = std::max(1, m_sheet.lastCustomColumn());
        if (const auto used = m_sheet.usedRange())
            lastColumn = std::max(lastColumn, used->lastColumn);
        for (const Picture& p : m_sheet.pictures())
            lastColumn = std::max(lastColumn, p.anchorColumn);
        int first = 1;
        while (first <= lastColumn) {
            const int pixels = columnWidthPixels(m_sheet.columnWidth(first));
            int last = first;
            while (last < lastColumn && columnWidthPixels(m_sheet.columnWidth(last + 1)) == pixels)
                ++last;
            worksheet_set_column_pixels(ws, lxw_col_t(first - 1), lxw_col_t(last - 1),
                                        uint32_t(pixels), nullptr);
            first = last + 1;
        }
    }

    // Heights as Excel lays them out (whole pixels), so that every viewer
    // breaks pages where Excel does. Rows go out in order, each before its
    // cells, as a worksheet written in constant memory needs them.
    void writeRowHeightsUpTo(int lastRow)
    {
        const int last = std::min(lastRow, m_heightRows);
        for (int row = m_nextHeightRow; row <= last; ++row)
            if (hasFixedHeight(row)) {
                const WorksheetPart& part = partOf(row);
                worksheet_set_row(part.ws, lxw_row_t(row - part.firstRow),
                                  m_sheet.rowLayoutHeight(row), nullptr);
            }
        m_nextHeightRow = std::max(m_nextHeightRow, last + 1);
    }

    // A row written with its height: one of another height than the default,
    // and every row of a worksheet whose default is not the model's.
    bool hasFixedHeight(int row)
    {
        return m_sheet.rowLayoutHeight(row) != kDefaultRowHeight ||
               partOf(row).defaultRowHeight != kDefaultRowHeight;
    }

    // The four lines of a written cell: top and left from its own grid entry,
    // bottom and right from its neighbours' entries. A line between two cells
    // is written on both, as Excel does, so that a page ending at either side
    // still prints it. Inner lines of a merge drop.
    static Lines linesOf(int row, int column, const Sheet::Entry* e, std::uint8_t bottom,
                         std::uint8_t right, const CellRange* area)
    {
        Lines lines;
        if (e) {
            lines.top = e->top;
            lines.left = e->left;
        }
        lines.bottom = bottom;
        lines.right = right;
        if (area) {
            if (row > area->firstRow)
                lines.top = 0;
            if (column > area->firstColumn)
                lines.left = 0;
            if (row < area->lastRow)
                lines.bottom = 0;
            if (column < area->lastColumn)
                lines.right = 0;
        }
        return lines;
    }

    static void setBorder(lxw_format* f, void (*style)(lxw_format*, uint8_t),
                          void (*color)(lxw_format*, lxw_color_t), const GridLine& line)
    {
        if (line.style == LineStyle::None)
            return;
        style(f, line.style == LineStyle::Double ? LXW_BORDER_DOUBLE : LXW_BORDER_THIN);
        if (line.rgb != 0)
            color(f, line.rgb);
    }

    // `across`: a stacked format's text written in horizontal lines instead;
    // `size`: a font size in place of the format's own (0: its own).
    lxw_format* formatFor(std::uint16_t formatId, const Lines& lines, bool across = false,
                          double size = 0)
    {
        if (size > 0) {
            const auto key = std::make_tuple(formatId, linesKey(lines), across,
                                             int(std::lround(size * 100)));
            const auto found = m_sizedFormats.find(key);
            if (found != m_sizedFormats.end())
                return found->second;
            lxw_format* f = newFormat(m_sheet.formatAt(formatId), lines, across, size);
            m_sizedFormats.emplace(key, f);
            return f;
        }
        // Formats by model format and stacking, each with its few line sets.
        const std::size_t slot = std::size_t(formatId) * 2 + (across ? 1 : 0);
        const std::uint32_t key = linesKey(lines);
        if (slot == m_lastSlot && key == m_lastKey)
            return m_lastFormat;
        if (slot >= m_formats.size())
            m_formats.resize(slot + 1);
        std::vector<std::pair<std::uint32_t, lxw_format*>>& known = m_formats[slot];
        m_lastSlot = slot;
        m_lastKey = key;
        for (const auto& [linesKey, format] : known)
            if (linesKey == key)
                return m_lastFormat = format;
        lxw_format* f = newFormat(m_sheet.formatAt(formatId), lines, across, 0);
        known.emplace_back(key, f);
        return m_lastFormat = f;
    }

    static std::uint32_t linesKey(const Lines& lines)
    {
        return std::uint32_t(lines.top) << 24 | std::uint32_t(lines.bottom) << 16 |
               std::uint32_t(lines.left) << 8 | lines.right;
    }

    lxw_format* newFormat(const CellFormat& cf, const Lines& lines, bool across, double size)
    {
        lxw_format* f = workbook_add_format(m_book);
        const std::string& name = m_sheet.fontName(cf);
        format_set_font_name(f, name.empty() ? kDefaultFontName : name.c_str());
        format_set_font_size(f, size > 0             ? size
                                : cf.fontSize > 0 ? cf.fontSize
                                                  : kDefaultFontSize);
        if (cf.bold)
            format_set_bold(f);
        switch (cf.horizontal) {
        case HAlign::General:
            if (across) // stacked text stands in the middle
                format_set_align(f, LXW_ALIGN_CENTER);
            break;
        case HAlign::Left:
            format_set_align(f, LXW_ALIGN_LEFT);
            break;
        case HAlign::Center:
            format_set_align(f, LXW_ALIGN_CENTER);
            break;
        case HAlign::Right:
            format_set_align(f, LXW_ALIGN_RIGHT);
            break;
        }
        switch (cf.vertical) {
        case VAlign::Bottom:
            break;
        case VAlign::Top:
            format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
            break;
        case VAlign::Center:
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            break;
        }
        if (cf.wrap || across) // lines across break only where wrapped, in Excel
            format_set_text_wrap(f);
        else if (cf.shrink)
            format_set_shrink(f);
        if (cf.stacked && !across)
            format_set_rotation(f, kStackedRotation);
        setBorder(f, format_set_top, format_set_top_color, m_sheet.decodeLine(lines.top));
        setBorder(f, format_set_bottom, format_set_bottom_color, m_sheet.decodeLine(lines.bottom));
        setBorder(f, format_set_left, format_set_left_color, m_sheet.decodeLine(lines.left));
        setBorder(f, format_set_right, format_set_right_color, m_sheet.decodeLine(lines.right));
        return f;
    }

    void writeCell(int row, int column, const std::string& text, lxw_format* f)
    {
        const WorksheetPart& part = partOf(row);
        lxw_worksheet* ws = part.ws;
        const auto r = lxw_row_t(row - part.firstRow);
        const auto c = lxw_col_t(column - 1);
        if (text.empty()) {
            worksheet_write_blank(ws, r, c, f);
            return;
        }
        if (worksheet_write_string(ws, r, c, text.c_str(), f) ==
            LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
            worksheet_write_string(ws, r, c, truncated(text).c_str(), f);
        }
    }

    static std::string truncated(const std::string& text)
    {
        std::size_t chars = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if ((text[i] & 0xC0) != 0x80 && ++chars > kMaxStringChars)
                return text.substr(0, i);
        }
        return text;
    }

    // A blank cell without lines prints nothing and is left out where it
    // cannot change the layout either: inside a merged area but its first
    // cell, and in a row of fixed height (a blank's font never sizes it).
    void writeEntryCell(int row, int column, const Sheet::Entry* e, const Lines& lines,
                        MergedArea* area)
    {
        const bool firstOfArea = area && row == area->firstRow && column == area->firstColumn;
        if (firstOfArea && e)
            area->topLeftFormat = e->format;
        const std::string& text = m_sheet.textAt(e ? e->text : 0);
        if (text.empty() && !lines.top && !lines.bottom && !lines.left && !lines.right &&
            !firstOfArea && (area || !e || e->format == 0 || m_rowHasFixedHeight))
            return;
        const std::uint16_t formatId =
            e ? e->format : (area ? formatWithoutEntry(*area, row, column) : std::uint16_t(0));
        const CellFormat& cf = m_sheet.formatAt(formatId);
        if (cf.stacked && cf.wrap && !text.empty()) {
            const CellRange box = area ? *area : CellRange{row, column, row, column};
            const std::string& name = m_sheet.fontName(cf);
            const std::string grid = stackedColumnsAsLines(
                text, m_sheet.rowTop(box.lastRow + 1) - m_sheet.rowTop(box.firstRow),
                m_sheet.columnLeft(box.lastColumn + 1) - m_sheet.columnLeft(box.firstColumn),
                cf.fontSize > 0 ? cf.fontSize : kDefaultFontSize,
                excelLineSpacing(QString::fromStdString(name.empty() ? kDefaultFontName : name)));
            if (!grid.empty()) {
                writeCell(row, column, grid, formatFor(formatId, lines, true));
                return;
            }
        }
        if (cf.stacked && hasSupplementaryCharacter(text)) {
            writeStackedAsLines(row, column, text, cf, formatId, lines, area);
            return;
        }
        // Other programs do not shrink stacked text: it goes out at the size
        // the painter shrinks it to.
        if (cf.stacked && cf.shrink && !cf.wrap && !text.empty()) {
            writeCell(
                row, column, text,
                formatFor(formatId, lines, false, shrunkStackSize(text, cf, row, column, area)));
            return;
        }
        // A shrunk line goes out at the size the painter draws it.
        if (!cf.stacked && cf.shrink && !cf.wrap && !text.empty()) {
            writeCell(
                row, column, text,
                formatFor(formatId, lines, false,
                          shrunkLineSize(e->text, text, cf, row, column, area)));
            return;
        }
        writeCell(row, column, text, formatFor(formatId, lines));
    }
    // The size a shrink-to-fit stack of the text is drawn at in the cell or
    // its merged area; 0 when it fits at its own size. Characters are
    // measured by estimate, line breaks left out.
    double shrunkStackSize(std::string_view text, const CellFormat& cf, int row, int column,
                           const CellRange* area) const
    {
        double count = 0, widest = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto lead = static_cast<unsigned char>(text[i]);
            if ((lead & 0xC0) == 0x80 || lead == '\r' || lead == '\n')
                continue;
            ++count;
            widest = std::max(widest, estimatedCharEms(lead));
        }
        const CellRange box = area ? *area : CellRange{row, column, row, column};
        const double height = m_sheet.rowTop(box.lastRow + 1) - m_sheet.rowTop(box.firstRow) - 2;
        const double width = m_sheet.columnLeft(box.lastColumn + 1) -
                             m_sheet.columnLeft(box.firstColumn) - 2 * kTextPadding;
        const std::string& name = m_sheet.fontName(cf);
        const double own = cf.fontSize > 0 ? cf.fontSize : kDefaultFontSize;
        const double size = office::shrunkStackSize(
            own, count, stackPitchEms(name.empty() ? kDefaultFontName : name), widest, height,
            width);
        return size < own ? size : 0;
    }


    // A cell of a merged area may read the top-left's format without an
    // entry, and then every such cell of the area does. The top-left comes
    // first in the walk: its format is known by then, without a look-up in
    // the grid.
    std::uint16_t formatWithoutEntry(MergedArea& area, int row, int column) const
    {
        if (area.formatWithoutEntry < 0) {
            if (area.topLeftFormat < 0)
                area.formatWithoutEntry = m_sheet.formatId(row, column);
            else
                area.formatWithoutEntry =
                    area.topLeftFormat != 0 && m_sheet.readsTopLeftFormat(row, column)
                        ? area.topLeftFormat
                        : 0;
        }
        return std::uint16_t(area.formatWithoutEntry);
    }

    // The size a shrink-to-fit line of the text is drawn at in the cell or
    // its merged area; 0 when it fits at its own size.
    double shrunkLineSize(std::uint32_t textId, std::string_view text, const CellFormat& cf,
                          int row, int column, const CellRange* area)
    {
        const CellRange box = area ? *area : CellRange{row, column, row, column};
        const double room = m_sheet.columnLeft(box.lastColumn + 1) -
                            m_sheet.columnLeft(box.firstColumn) - 2 * kTextPadding;
        const std::string& name = m_sheet.fontName(cf);
        const double own = cf.fontSize > 0 ? cf.fontSize : kDefaultFontSize;
        // A line that fits at the widest it can be drawn is not measured.
        if (lineEms(textId, text) * drawnFontSize(own) <= room)
            return 0;
        const double width =
            drawnLineWidth(text, name.empty() ? kDefaultFontName : name, cf.bold, own);
        const double size = office::shrunkLineSize(own, width, room);
        return size < own ? size : 0;
    }

    // widestLineEms of a text of the sheet, worked out once for every cell
    // that shows it.
    double lineEms(std::uint32_t textId, std::string_view text)
    {
        if (textId >= m_lineEms.size())
            m_lineEms.resize(std::max<std::size_t>(textId + 1, m_lineEms.size() * 2), -1);
        if (m_lineEms[textId] < 0)
            m_lineEms[textId] = widestLineEms(text);
        return m_lineEms[textId];
    }

    // Stacked text with a character beyond U+FFFF, one character a line
    // without rotation; shrinking, which LibreOffice does not do for lines,
    // is done here by the font size, as the painter shrinks a stack.
    void writeStackedAsLines(int row, int column, const std::string& text, const CellFormat& cf,
                             std::uint16_t formatId, const Lines& lines, const CellRange* area)
    {
        const std::string stacked = stackedAsLines(text);
        const double size =
            cf.shrink && !cf.wrap ? shrunkStackSize(text, cf, row, column, area) : 0;
        writeCell(row, column, stacked, formatFor(formatId, lines, true, size));
    }

    // The merged area goes into the worksheet's list as worksheet_merge_range
    // puts it there, without the blank cell that call stores for every cell
    // of the area; the cells that print something are written on their own.
    // This relies on the list as libxlsxwriter 1.1.4 keeps and frees it.
    static_assert(LXW_VERSION_ID == 114,
                  "addMergedRange fills libxlsxwriter's merge list itself: check it against "
                  "this version's worksheet_merge_range before building");
    void addMergedRange(const CellRange& area)
    {
        const WorksheetPart& part = partOf(area.firstRow);
        auto* range = static_cast<lxw_merged_range*>(std::calloc(1, sizeof(lxw_merged_range)));
        if (!range)
            return;
        range->first_row = lxw_row_t(area.firstRow - part.firstRow);
        range->last_row = lxw_row_t(area.lastRow - part.firstRow);
        range->first_col = lxw_col_t(area.firstColumn - 1);
        range->last_col = lxw_col_t(area.lastColumn - 1);
        STAILQ_INSERT_TAIL(part.ws->merged_ranges, range, list_pointers);
        ++part.ws->merged_range_count;
    }

    // Adds every merged area to the worksheets and keeps them for the cells.
    MergeSweep writeMerges()
    {
        for (const CellRange& area : m_mergedAreas)
            addMergedRange(area);
        return MergeSweep(std::move(m_mergedAreas));
    }

    struct RowCell {
        int column;
        Sheet::Entry entry;
    };

    // Writes the cells of one row: its entries inside the used range, and
    // the cells without an entry of their own that carry a line of a
    // neighbour (the cell above a top line, the cell left of a left line).
    // `below` holds the entries of the next row.
    void writeRow(int row, const std::vector<RowCell>& cells, const std::vector<RowCell>& below,
                  MergeSweep& merges)
    {
        if (row < 1 || row > m_bounds.lastRow)
            return;
        // The row's own columns in order, each with the free cell left of
        // its left line, then the free cells above top lines, merged in.
        std::vector<int>& own = m_ownColumns;
        own.clear();
        const bool rowInBounds = row >= m_bounds.firstRow;
        int previous = 0;
        for (const RowCell& cell : cells) {
            const int left = cell.column - 1;
            if (cell.entry.left && left >= 1 && left != previous && left <= m_bounds.lastColumn)
                own.push_back(left);
            if (rowInBounds && cell.column >= m_bounds.firstColumn &&
                cell.column <= m_bounds.lastColumn)
                own.push_back(cell.column);
            previous = cell.column;
        }
        std::vector<int>& columns = m_rowColumns;
        columns.clear();
        std::size_t nextOwn = 0;
        std::size_t above = 0;
        for (const RowCell& cell : below) {
            if (!cell.entry.top || cell.column > m_bounds.lastColumn)
                continue;
            while (above < cells.size() && cells[above].column < cell.column)
                ++above;
            if (above < cells.size() && cells[above].column == cell.column)
                continue;
            for (; nextOwn < own.size() && own[nextOwn] < cell.column; ++nextOwn)
                columns.push_back(own[nextOwn]);
            if (nextOwn < own.size() && own[nextOwn] == cell.column)
                ++nextOwn;
            columns.push_back(cell.column);
        }
        columns.insert(columns.end(), own.begin() + std::ptrdiff_t(nextOwn), own.end());
        if (columns.empty())
            return;

        // Rows go out in order, each after its height and the pictures above.
        writeRowHeightsUpTo(row);
        writePicturesUpTo(row);
        m_rowHasFixedHeight = hasFixedHeight(row);
        merges.startRow(row);
        std::size_t at = 0;      // first entry of the row at or after the column
        std::size_t atBelow = 0; // the same in the next row
        for (const int column : columns) {
            while (at < cells.size() && cells[at].column < column)
                ++at;
            while (atBelow < below.size() && below[atBelow].column < column)
                ++atBelow;
            const Sheet::Entry* e =
                at < cells.size() && cells[at].column == column ? &cells[at].entry : nullptr;
            const std::size_t after = e ? at + 1 : at;
            const std::uint8_t right = after < cells.size() && cells[after].column == column + 1
                                           ? cells[after].entry.left
                                           : 0;
            const std::uint8_t bottom = atBelow < below.size() && below[atBelow].column == column
                                            ? below[atBelow].entry.top
                                            : 0;
            MergedArea* area = merges.at(column);
            writeEntryCell(row, column, e, linesOf(row, column, e, bottom, right, area), area);
        }
    }

    // Cells go to libxlsxwriter in row order, which its row and cell trees
    // take far faster than any other and which constant memory requires.
    // Entries outside the used range are not written; their lines reach the
    // file through the cells inside. Each row is written once the entries of
    // the row below it are known.
    void writeCells(MergeSweep& merges)
    {
        std::vector<RowCell> pending; // a complete row waiting for the next one
        std::vector<RowCell> current; // the row being gathered
        int pendingRow = 0;
        int currentRow = 0;
        const std::vector<RowCell> none;
        auto finishCurrent = [&] {
            if (pendingRow)
                writeRow(pendingRow, pending, pendingRow + 1 == currentRow ? current : none,
                         merges);
            if (currentRow - 1 != pendingRow)
                writeRow(currentRow - 1, none, current, merges);
            pending.swap(current);
            pendingRow = currentRow;
            current.clear();
        };
        m_sheet.grid().forEachInOrder(m_order, [&](std::uint64_t key, const Sheet::Entry& e) {
            const int row = keyRow(key);
            if (row != currentRow) {
                if (currentRow)
                    finishCurrent();
                currentRow = row;
            }
            current.push_back({keyColumn(key), e});
        });
        if (currentRow)
            finishCurrent();
        if (pendingRow)
            writeRow(pendingRow, pending, none, merges);
    }

    // Pictures anchored in rows up to lastRow, in row order.
    void writePicturesUpTo(int lastRow)
    {
        const std::vector<Picture>& pictures = m_sheet.pictures();
        if (m_pictureOrder.size() != pictures.size()) {
            m_pictureOrder.resize(pictures.size());
            for (std::size_t i = 0; i < pictures.size(); ++i)
                m_pictureOrder[i] = i;
            std::stable_sort(m_pictureOrder.begin(), m_pictureOrder.end(),
                             [&](std::size_t a, std::size_t b) {
                                 return pictures[a].anchorRow < pictures[b].anchorRow;
                             });
        }
        for (; m_nextPicture < m_pictureOrder.size() &&
               pictures[m_pictureOrder[m_nextPicture]].anchorRow <= lastRow;
             ++m_nextPicture) {
            const Picture& p = pictures[m_pictureOrder[m_nextPicture]];
            const WorksheetPart& part = partOf(p.anchorRow);
            // One that begins below the sheet's last row, or its worksheet's,
            // has no row to stand on.
            if ((p.anchorRow == kMaxModelRows &&
                 p.offsetY >= m_sheet.rowLayoutHeight(kMaxModelRows)) ||
                p.anchorRow - part.firstRow >= kMaxRows)
                continue;
            lxw_image_options options{};
            options.x_offset = int32_t(std::lround(p.offsetX / kPointsPerPixel));
            options.y_offset = int32_t(std::lround(p.offsetY / kPointsPerPixel));
            // libxlsxwriter sizes a picture by its pixels at the dots per inch
            // it declares; the scale brings that to the size asked for.
            options.x_scale = p.width / kPointsPerPixel / (p.pixelWidth * 96 / p.dpiX);
            options.y_scale = p.height / kPointsPerPixel / (p.pixelHeight * 96 / p.dpiY);
            worksheet_insert_image_buffer_opt(
                part.ws, lxw_row_t(p.anchorRow - part.firstRow), lxw_col_t(p.anchorColumn - 1),
                reinterpret_cast<const unsigned char*>(p.data.data()), p.data.size(), &options);
        }
    }

    lxw_workbook* m_book;
    std::vector<WorksheetPart> m_parts;
    std::size_t m_lastPart = 0;
    int m_nextHeightRow = 1;
    int m_heightRows = 0; // rows that may need their height written
    std::vector<std::size_t> m_pictureOrder;
    std::size_t m_nextPicture = 0;
    const Sheet& m_sheet;
    const Pagination& m_pages;
    CellRange m_bounds;
    CellMap<Sheet::Entry>::Order m_order; // the grid's, walked twice
    std::vector<CellRange> m_mergedAreas;  // until the cells are written
    std::vector<int> m_ownColumns; // of the row being written: its entries' columns
    std::vector<int> m_rowColumns; // and all it writes
    std::vector<double> m_lineEms; // by text: widestLineEms, or -1 before it is known
    int m_printLastColumn = 0;
    std::vector<std::vector<std::pair<std::uint32_t, lxw_format*>>> m_formats;
    std::map<std::tuple<std::uint16_t, std::uint32_t, bool, int>, lxw_format*> m_sizedFormats;
    std::size_t m_lastSlot = ~std::size_t(0); // the format found last
    std::uint32_t m_lastKey = 0;
    lxw_format* m_lastFormat = nullptr;
    bool m_rowHasFixedHeight = false; // of the row being written
};

bool fail(std::string* error, std::string reason)
{
    if (error)
        *error = std::move(reason);
    return false;
}

} // namespace

bool saveXlsx(const Workbook& book, const std::string& path, std::string* error,
              int* errorNumber)
{
    if (errorNumber)
        *errorNumber = 0;
    auto failWith = [&](std::string reason, int number) {
        if (errorNumber)
            *errorNumber = number;
        return fail(error, std::move(reason));
    };
    // In use (locked) until the save ends, so the clean-up of leftovers keeps it.
    const db::LockedTempFile saving(db::besideTempPattern(path));
    if (!saving.ok())
        return failWith(std::strerror(errno), errno);
    const std::string& temp = saving.path();
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(saving.fd(), 0666 & ~mask); // as an ordinary new file, not mkstemp's 0600

    // A large workbook is written in constant memory, row by row, unless a
    // picture lies over rows of differing heights (see streamedRowHeight).
    std::vector<std::optional<double>> defaultHeights;
    std::size_t cells = 0;
    bool constantMemory = true;
    for (int n = 1; n <= book.sheetCount(); ++n) {
        defaultHeights.push_back(streamedRowHeight(*book.sheet(n)));
        constantMemory = constantMemory && defaultHeights.back().has_value();
        cells += book.sheet(n)->cellCount();
    }
    constantMemory = constantMemory && cells >= kStreamedCells;
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(temp.c_str(), &options);
    if (!wb) {
        const int savedErrno = errno;
        std::remove(temp.c_str());
        return failWith("cannot start the workbook", savedErrno);
    }
    // Selected worksheets form a group in which one edit changes them all:
    // only a workbook whose every sheet is protected is opened so.
    bool allProtected = true;
    for (int n = 1; n <= book.sheetCount(); ++n)
        allProtected = allProtected && book.sheet(n)->isProtected();
    for (int n = 1; n <= book.sheetCount(); ++n) {
        const Sheet& sheet = *book.sheet(n);
        const Pagination pages(sheet);
        std::vector<CellRange> mergedAreas = sheet.mergedAreas();
        std::vector<WorksheetPart> parts = worksheetParts(sheet, pages, mergedAreas);
        for (WorksheetPart& part : parts) {
            if (constantMemory)
                part.defaultRowHeight = *defaultHeights[std::size_t(n - 1)];
            // A sheet in several parts names each by its pages: "1-200页".
            const std::string name =
                parts.size() == 1 ? sheet.name()
                                  : std::to_string(part.firstPage) + "-" +
                                        std::to_string(part.lastPage) + "页";
            part.ws = workbook_add_worksheet(wb, name.c_str());
            if (!part.ws)
                part.ws = workbook_add_worksheet(wb, nullptr);
            // The parts form one group, so that printing the selected
            // sheets, Excel's default, prints every page of the sheet.
            if (part.ws && parts.size() > 1 && allProtected)
                worksheet_select(part.ws);
        }
        SheetWriter(wb, std::move(parts), sheet, pages, std::move(mergedAreas)).write();
    }
    errno = 0; // what the zip writer leaves tells why it failed
    const lxw_error result = workbook_close(wb);
    if (result != LXW_NO_ERROR) {
        const int savedErrno = errno;
        std::remove(temp.c_str());
        std::string reason = lxw_strerror(result);
        if (savedErrno != 0)
            reason += std::string(": ") + std::strerror(savedErrno);
        return failWith(reason, savedErrno);
    }
    std::string reason;
    errno = 0;
    std::vector<ZipMemberChange> changes{{"xl/styles.xml", withChineseCharsets}};
    {
        ZipArchive saved;
        if (saved.open(temp))
            for (const ZipArchive::Entry& e : saved.entries())
                if (e.name.starts_with("xl/drawings/drawing") && e.name.ends_with(".xml"))
                    changes.push_back({e.name, withOneCellAnchors});
    }
    if (!rewriteZipMembers(temp, changes, &reason)) {
        const int savedErrno = errno;
        std::remove(temp.c_str());
        return failWith(reason, savedErrno);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int savedErrno = errno;
        std::remove(temp.c_str());
        return failWith(std::strerror(savedErrno), savedErrno);
    }
    return true;
}

} // namespace office
