#include "platform/office/XlsxWriter.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace office
{

namespace
{

constexpr std::size_t kMaxStringChars = 32767;
constexpr std::size_t kMaxPageBreaks = 1023;
constexpr std::uint8_t kPaperA4 = 9;
constexpr int kStackedRotation = 270; // written as textRotation="255"

struct Lines {
    std::uint8_t top = 0, bottom = 0, left = 0, right = 0;
};

// Writes one sheet of the model into a libxlsxwriter worksheet.
class SheetWriter
{
  public:
    SheetWriter(lxw_workbook* book, lxw_worksheet* ws, const Sheet& sheet)
        : m_book(book), m_ws(ws), m_sheet(sheet)
    {
    }

    void write()
    {
        writePageSetup();
        writeGeometry();
        if (const auto used = m_sheet.usedRange()) {
            m_bounds = *used;
            writeMerges();
            writeCells();
        }
        writePictures();
        if (m_sheet.isProtected())
            worksheet_protect(
                m_ws, m_sheet.password().empty() ? nullptr : m_sheet.password().c_str(), nullptr);
    }

  private:
    void writePageSetup()
    {
        const PageSetup& page = m_sheet.pageSetup();
        worksheet_set_paper(m_ws, kPaperA4);
        if (page.orientation == Orientation::Landscape)
            worksheet_set_landscape(m_ws);
        else
            worksheet_set_portrait(m_ws);
        worksheet_set_margins(m_ws, page.leftMargin / 72, page.rightMargin / 72,
                              page.topMargin / 72, page.bottomMargin / 72);
        std::vector<lxw_row_t> breaks;
        for (int row : page.rowBreaks)
            if (row > 1 && breaks.size() < kMaxPageBreaks)
                breaks.push_back(lxw_row_t(row - 1));
        if (!breaks.empty()) {
            breaks.push_back(0);
            worksheet_set_h_pagebreaks(m_ws, breaks.data());
        }
    }

    // A sheet whose columns fit the paper's width is printed one page wide
    // in other programs too, whose column widths come out slightly wider
    // than Excel's; Excel itself never enlarges, so it prints at 100 %.
    // Excel drops manual page breaks when it fits, so only sheets whose
    // manual breaks fall where its own would are fitted.
    void fitToPaperWidth(int lastColumn)
    {
        const PageSetup& page = m_sheet.pageSetup();
        const bool landscape = page.orientation == Orientation::Landscape;
        const double paperWidth = landscape ? kA4HeightPoints : kA4WidthPoints;
        const double paperHeight = landscape ? kA4WidthPoints : kA4HeightPoints;
        double width = 0;
        for (int column = 1; column <= lastColumn; ++column)
            width += m_sheet.columnWidthPoints(column);
        if (width <= paperWidth - page.leftMargin - page.rightMargin &&
            breaksAreAutomatic(paperHeight - page.topMargin - page.bottomMargin))
            worksheet_fit_to_pages(m_ws, 1, 0);
    }

    // True when every manual row break lies where whole rows would break a
    // page of `room` points anyway, and no other break would.
    bool breaksAreAutomatic(double room) const
    {
        const std::set<int>& breaks = m_sheet.pageSetup().rowBreaks;
        const int lastRow = m_sheet.usedRange() ? m_sheet.usedRange()->lastRow : 0;
        double used = 0;
        for (int row = 1; row <= lastRow; ++row) {
            const double height = m_sheet.rowHeight(row);
            const bool automatic = row > 1 && used + height > room + 1e-6;
            if (automatic != (breaks.count(row) > 0))
                return false;
            used = (automatic ? 0 : used) + height;
        }
        return true;
    }

    void writeGeometry()
    {
        worksheet_set_default_row(m_ws, kDefaultRowHeight, LXW_FALSE);
        // Pictures are anchored to cells; with this flag set, libxlsxwriter
        // would sum every row above each picture for an absolute offset that
        // the anchor does not use, which is slow on long sheets.
        m_ws->row_size_changed = LXW_FALSE;
        int lastColumn = std::max(1, m_sheet.lastCustomColumn());
        if (const auto used = m_sheet.usedRange())
            lastColumn = std::max(lastColumn, used->lastColumn);
        for (const Picture& p : m_sheet.pictures())
            lastColumn = std::max(lastColumn, p.anchorColumn);
        fitToPaperWidth(lastColumn);
        int first = 1;
        while (first <= lastColumn) {
            const int pixels = columnWidthPixels(m_sheet.columnWidth(first));
            int last = first;
            while (last < lastColumn && columnWidthPixels(m_sheet.columnWidth(last + 1)) == pixels)
                ++last;
            worksheet_set_column_pixels(m_ws, lxw_col_t(first - 1), lxw_col_t(last - 1),
                                        uint32_t(pixels), nullptr);
            first = last + 1;
        }
        for (int row = 1; row <= m_sheet.lastCustomRow(); ++row)
            if (m_sheet.rowHeight(row) != kDefaultRowHeight)
                worksheet_set_row(m_ws, lxw_row_t(row - 1), m_sheet.rowHeight(row), nullptr);
    }

    std::uint8_t topCode(int row, int column) const
    {
        const Sheet::Entry* e = m_sheet.entry(row, column);
        return e ? e->top : 0;
    }
    std::uint8_t leftCode(int row, int column) const
    {
        const Sheet::Entry* e = m_sheet.entry(row, column);
        return e ? e->left : 0;
    }

    // The four lines of a written cell: top and left from its own grid entry,
    // bottom and right from the neighbours only on the used range's edge and
    // above a manual page break, so that the line prints on both pages
    // (elsewhere the neighbour carries them). Inner lines of a merge drop.
    Lines linesOf(int row, int column, const Sheet::Entry* e,
                  const std::optional<CellRange>& area) const
    {
        Lines lines;
        if (e) {
            lines.top = e->top;
            lines.left = e->left;
        }
        if (row == m_bounds.lastRow || m_sheet.pageSetup().rowBreaks.count(row + 1))
            lines.bottom = topCode(row + 1, column);
        if (column == m_bounds.lastColumn)
            lines.right = leftCode(row, column + 1);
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

    lxw_format* formatFor(std::uint16_t formatId, const Lines& lines)
    {
        const std::uint64_t key = std::uint64_t(formatId) << 32 | std::uint64_t(lines.top) << 24 |
                                  std::uint64_t(lines.bottom) << 16 |
                                  std::uint64_t(lines.left) << 8 | lines.right;
        if (key == m_lastKey && m_lastFormat)
            return m_lastFormat;
        const auto found = m_formats.find(key);
        if (found != m_formats.end()) {
            m_lastKey = key;
            return m_lastFormat = found->second;
        }
        const CellFormat& cf = m_sheet.formatAt(formatId);
        lxw_format* f = workbook_add_format(m_book);
        const std::string& name = m_sheet.fontName(cf);
        format_set_font_name(f, name.empty() ? kDefaultFontName : name.c_str());
        format_set_font_size(f, cf.fontSize > 0 ? cf.fontSize : kDefaultFontSize);
        if (cf.bold)
            format_set_bold(f);
        switch (cf.horizontal) {
        case HAlign::General:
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
        if (cf.wrap)
            format_set_text_wrap(f);
        else if (cf.shrink)
            format_set_shrink(f);
        if (cf.stacked)
            format_set_rotation(f, kStackedRotation);
        setBorder(f, format_set_top, format_set_top_color, m_sheet.decodeLine(lines.top));
        setBorder(f, format_set_bottom, format_set_bottom_color, m_sheet.decodeLine(lines.bottom));
        setBorder(f, format_set_left, format_set_left_color, m_sheet.decodeLine(lines.left));
        setBorder(f, format_set_right, format_set_right_color, m_sheet.decodeLine(lines.right));
        m_formats.emplace(key, f);
        return f;
    }

    void writeCell(int row, int column, const std::string& text, lxw_format* f)
    {
        const auto r = lxw_row_t(row - 1);
        const auto c = lxw_col_t(column - 1);
        if (text.empty()) {
            worksheet_write_blank(m_ws, r, c, f);
            return;
        }
        if (worksheet_write_string(m_ws, r, c, text.c_str(), f) ==
            LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
            worksheet_write_string(m_ws, r, c, truncated(text).c_str(), f);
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

    void writeEntryCell(int row, int column, const Sheet::Entry* e,
                        const std::optional<CellRange>& area)
    {
        const Lines lines = linesOf(row, column, e, area);
        const std::uint16_t formatId = e ? e->format : 0;
        const std::string& text = m_sheet.textAt(e ? e->text : 0);
        if (text.empty() && formatId == 0 && !lines.top && !lines.bottom && !lines.left &&
            !lines.right && !area)
            return;
        writeCell(row, column, text, formatFor(formatId, lines));
    }

    void writeMerges()
    {
        for (const CellRange& area : m_sheet.mergedAreas()) {
            const Sheet::Entry* first = m_sheet.entry(area.firstRow, area.firstColumn);
            lxw_format* f = formatFor(first ? first->format : 0,
                                      linesOf(area.firstRow, area.firstColumn, first, area));
            worksheet_merge_range(m_ws, lxw_row_t(area.firstRow - 1),
                                  lxw_col_t(area.firstColumn - 1), lxw_row_t(area.lastRow - 1),
                                  lxw_col_t(area.lastColumn - 1), "", f);
            for (int row = area.firstRow; row <= area.lastRow; ++row)
                for (int column = area.firstColumn; column <= area.lastColumn; ++column)
                    writeEntryCell(row, column, m_sheet.entry(row, column), area);
        }
    }

    bool inBounds(int row, int column) const { return m_bounds.contains(row, column); }

    // Cells go to libxlsxwriter in row order, which its row and cell trees
    // take far faster than any other.
    void writeCells()
    {
        const bool anyMerges = !m_sheet.mergedAreas().empty();
        m_sheet.grid().forEachInOrder([&](std::uint64_t key, const Sheet::Entry& e) {
            const int row = keyRow(key);
            const int column = keyColumn(key);
            if (inBounds(row, column)) {
                if (!anyMerges || !m_sheet.mergedArea(row, column))
                    writeEntryCell(row, column, &e, std::nullopt);
                // A line on a manual page break prints under the cell above too.
                if (e.top && row > 1 && m_sheet.pageSetup().rowBreaks.count(row))
                    writeOutsideOwner(row - 1, column);
                return;
            }
            // Lines just outside the used range belong to the edge cell inside it.
            if (row == m_bounds.lastRow + 1 && e.top && inBounds(row - 1, column))
                writeOutsideOwner(row - 1, column);
            if (column == m_bounds.lastColumn + 1 && e.left && inBounds(row, column - 1))
                writeOutsideOwner(row, column - 1);
        });
    }

    // Writes an empty cell only for the lines it carries.
    void writeOutsideOwner(int row, int column)
    {
        if (m_sheet.entry(row, column))
            return; // written with its own entry
        const auto area = m_sheet.mergedArea(row, column);
        if (area)
            return; // written with its merge
        writeEntryCell(row, column, nullptr, std::nullopt);
    }

    void writePictures()
    {
        for (const Picture& p : m_sheet.pictures()) {
            lxw_image_options options{};
            options.x_offset = int32_t(std::lround(p.offsetX / kPointsPerPixel));
            options.y_offset = int32_t(std::lround(p.offsetY / kPointsPerPixel));
            options.x_scale = p.width / kPointsPerPixel / p.pixelWidth;
            options.y_scale = p.height / kPointsPerPixel / p.pixelHeight;
            worksheet_insert_image_buffer_opt(
                m_ws, lxw_row_t(p.anchorRow - 1), lxw_col_t(p.anchorColumn - 1),
                reinterpret_cast<const unsigned char*>(p.data.data()), p.data.size(), &options);
        }
    }

    lxw_workbook* m_book;
    lxw_worksheet* m_ws;
    const Sheet& m_sheet;
    CellRange m_bounds;
    std::unordered_map<std::uint64_t, lxw_format*> m_formats;
    std::uint64_t m_lastKey = 0;
    lxw_format* m_lastFormat = nullptr;
};

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool fail(std::string* error, std::string reason)
{
    if (error)
        *error = std::move(reason);
    return false;
}

} // namespace

bool saveXlsx(const Workbook& book, const std::string& path, std::string* error)
{
    std::string temp = folderOf(path) + "/." + baseName(path) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return fail(error, std::strerror(errno));
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask); // as an ordinary new file, not mkstemp's 0600
    ::close(fd);

    lxw_workbook_options options{};
    lxw_workbook* wb = workbook_new_opt(temp.c_str(), &options);
    if (!wb) {
        std::remove(temp.c_str());
        return fail(error, "cannot start the workbook");
    }
    for (int n = 1; n <= book.sheetCount(); ++n) {
        const Sheet& sheet = *book.sheet(n);
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name().c_str());
        if (!ws)
            ws = workbook_add_worksheet(wb, nullptr);
        SheetWriter(wb, ws, sheet).write();
    }
    const lxw_error result = workbook_close(wb);
    if (result != LXW_NO_ERROR) {
        const int savedErrno = errno;
        std::remove(temp.c_str());
        std::string reason = lxw_strerror(result);
        if (result == LXW_ERROR_CREATING_XLSX_FILE || result == LXW_ERROR_CREATING_TMPFILE)
            reason += std::string(": ") + std::strerror(savedErrno);
        return fail(error, reason);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int savedErrno = errno;
        std::remove(temp.c_str());
        return fail(error, std::strerror(savedErrno));
    }
    return true;
}

} // namespace office
