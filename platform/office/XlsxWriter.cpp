#include "platform/office/XlsxWriter.h"

#include "platform/db/LeftoverFiles.h"
#include "platform/office/ZipMember.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <strings.h>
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
        if (page.fitToPageWidth)
            worksheet_fit_to_pages(m_ws, 1, 0);
        std::vector<lxw_row_t> breaks;
        for (int row : page.rowBreaks)
            if (row > 1 && breaks.size() < kMaxPageBreaks)
                breaks.push_back(lxw_row_t(row - 1));
        if (!breaks.empty()) {
            breaks.push_back(0);
            worksheet_set_h_pagebreaks(m_ws, breaks.data());
        }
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
        // Heights as Excel lays them out (whole pixels), so that every viewer
        // breaks pages where Excel does.
        for (int row = 1; row <= m_sheet.lastCustomRow(); ++row)
            if (m_sheet.rowHeight(row) != kDefaultRowHeight)
                worksheet_set_row(m_ws, lxw_row_t(row - 1), m_sheet.rowLayoutHeight(row), nullptr);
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
    // bottom and right from its neighbours' entries. A line between two cells
    // is written on both, as Excel does, so that a page ending at either side
    // still prints it. Inner lines of a merge drop.
    Lines linesOf(int row, int column, const Sheet::Entry* e,
                  const std::optional<CellRange>& area) const
    {
        Lines lines;
        if (e) {
            lines.top = e->top;
            lines.left = e->left;
        }
        lines.bottom = topCode(row + 1, column);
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

    // Cells without an entry of their own that carry a line of a neighbour:
    // the cell above a top line and the cell left of a left line. Merged cells
    // are written with their merge. Sorted in key order.
    std::vector<std::uint64_t> lineOnlyCells() const
    {
        std::vector<std::uint64_t> cells;
        const bool anyMerges = !m_sheet.mergedAreas().empty();
        auto add = [&](int row, int column) {
            if (row < 1 || column < 1 || m_sheet.entry(row, column))
                return;
            if (row > m_bounds.lastRow || column > m_bounds.lastColumn)
                return;
            if (anyMerges && m_sheet.mergedArea(row, column))
                return;
            cells.push_back(cellKey(row, column));
        };
        m_sheet.grid().forEach([&](std::uint64_t key, const Sheet::Entry& e) {
            if (e.top)
                add(keyRow(key) - 1, keyColumn(key));
            if (e.left)
                add(keyRow(key), keyColumn(key) - 1);
        });
        std::sort(cells.begin(), cells.end());
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        return cells;
    }

    // Cells go to libxlsxwriter in row order, which its row and cell trees
    // take far faster than any other. Entries outside the used range are not
    // written; their lines reach the file through the cells inside.
    void writeCells()
    {
        const bool anyMerges = !m_sheet.mergedAreas().empty();
        const std::vector<std::uint64_t> extra = lineOnlyCells();
        std::size_t next = 0;
        auto writeExtraBefore = [&](std::uint64_t key) {
            for (; next < extra.size() && extra[next] < key; ++next)
                writeEntryCell(keyRow(extra[next]), keyColumn(extra[next]), nullptr, std::nullopt);
        };
        m_sheet.grid().forEachInOrder([&](std::uint64_t key, const Sheet::Entry& e) {
            const int row = keyRow(key);
            const int column = keyColumn(key);
            if (!inBounds(row, column))
                return;
            writeExtraBefore(key);
            if (!anyMerges || !m_sheet.mergedArea(row, column))
                writeEntryCell(row, column, &e, std::nullopt);
        });
        writeExtraBefore(~std::uint64_t(0));
    }

    void writePictures()
    {
        for (const Picture& p : m_sheet.pictures()) {
            lxw_image_options options{};
            options.x_offset = int32_t(std::lround(p.offsetX / kPointsPerPixel));
            options.y_offset = int32_t(std::lround(p.offsetY / kPointsPerPixel));
            // libxlsxwriter sizes a picture by its pixels at the dots per inch
            // it declares; the scale brings that to the size asked for.
            options.x_scale = p.width / kPointsPerPixel / (p.pixelWidth * 96 / p.dpiX);
            options.y_scale = p.height / kPointsPerPixel / (p.pixelHeight * 96 / p.dpiY);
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

bool fail(std::string* error, std::string reason)
{
    if (error)
        *error = std::move(reason);
    return false;
}

} // namespace

bool saveXlsx(const Workbook& book, const std::string& path, std::string* error)
{
    // In use (locked) until the save ends, so the clean-up of leftovers keeps it.
    const db::LockedTempFile saving(db::besideTempPattern(path));
    if (!saving.ok())
        return fail(error, std::strerror(errno));
    const std::string& temp = saving.path();
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(saving.fd(), 0666 & ~mask); // as an ordinary new file, not mkstemp's 0600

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
    std::string reason;
    if (!rewriteZipMember(temp, "xl/styles.xml", withChineseCharsets, &reason)) {
        std::remove(temp.c_str());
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
