#pragma once

// The direct writer of any output: a finished sheet is dumped to a file
// (geometry, page set-up, merges, every cell with its format and four
// borders, pictures), and a run of its own writes that file's cells straight
// through libxlsxwriter, reading it as it goes so that the run holds no more
// than the library does. Comparing the two runs measures what our layers
// cost over the bare library writing the same cells.

#include "platform/office/Sheet.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench
{

namespace dump
{

template <typename T> void put(FILE* f, T v)
{
    std::fwrite(&v, sizeof v, 1, f);
}

inline void putText(FILE* f, std::string_view s)
{
    put(f, std::uint32_t(s.size()));
    std::fwrite(s.data(), 1, s.size(), f);
}

template <typename T> T get(FILE* f)
{
    T v{};
    if (std::fread(&v, sizeof v, 1, f) != 1)
        return T{};
    return v;
}

inline std::string getText(FILE* f)
{
    const auto n = get<std::uint32_t>(f);
    std::string s(n, '\0');
    if (n && std::fread(s.data(), 1, n, f) != n)
        return {};
    return s;
}

inline void putLine(FILE* f, const office::GridLine& line)
{
    put(f, std::uint8_t(line.style));
    put(f, line.rgb);
}

} // namespace dump

// Writes the sheet to `path`; false when the file cannot be written.
inline bool dumpSheet(const office::Sheet& sheet, const std::string& path)
{
    using namespace dump;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const office::PageSetup& page = sheet.pageSetup();
    put(f, int(page.orientation == office::Orientation::Landscape));
    for (double m : {page.leftMargin, page.rightMargin, page.topMargin, page.bottomMargin})
        put(f, m);
    put(f, int(page.fitToPageWidth));
    put(f, int(sheet.isProtected()));
    putText(f, sheet.password());

    const int columns = sheet.lastCustomColumn();
    put(f, std::max(columns, 0));
    for (int c = 1; c <= columns; ++c)
        put(f, office::columnWidthPixels(sheet.columnWidth(c)));
    put(f, std::uint32_t(page.rowBreaks.size()));
    for (int b : page.rowBreaks)
        put(f, b);
    const int rows = sheet.lastCustomRow();
    put(f, std::max(rows, 0));
    for (int r = 1; r <= rows; ++r)
        put(f, sheet.rowHeight(r));

    const std::vector<office::CellRange> merges = sheet.mergedAreas();
    put(f, std::uint32_t(merges.size()));
    for (const office::CellRange& m : merges)
        for (int v : {m.firstRow, m.firstColumn, m.lastRow, m.lastColumn})
            put(f, v);

    put(f, std::uint32_t(sheet.grid().size()));
    sheet.grid().forEachInOrder([&](std::uint64_t key, const office::Sheet::Entry& e) {
        const int r = office::keyRow(key), c = office::keyColumn(key);
        const office::CellFormat& fmt = sheet.formatAt(e.format);
        put(f, r);
        put(f, c);
        putText(f, sheet.textAt(e.text));
        putText(f, sheet.fontName(fmt));
        put(f, fmt.fontSize);
        put(f, std::uint8_t(fmt.horizontal));
        put(f, std::uint8_t(fmt.vertical));
        put(f, std::uint8_t(fmt.bold | fmt.wrap << 1 | fmt.shrink << 2 | fmt.stacked << 3));
        putLine(f, sheet.topLine(r, c));
        putLine(f, sheet.topLine(r + 1, c));
        putLine(f, sheet.leftLine(r, c));
        putLine(f, sheet.leftLine(r, c + 1));
    });

    put(f, std::uint32_t(sheet.pictures().size()));
    for (const office::Picture& p : sheet.pictures()) {
        put(f, p.anchorRow);
        put(f, p.anchorColumn);
        for (double v : {p.offsetX, p.offsetY, p.width, p.height, p.dpiX, p.dpiY})
            put(f, v);
        put(f, p.pixelWidth);
        put(f, p.pixelHeight);
        putText(f, p.data);
    }
    return std::fclose(f) == 0;
}

// Writes the dumped sheet at `dumpPath` as the workbook `xlsxPath` through
// libxlsxwriter alone. False when the dump cannot be read or the library fails.
inline bool writeDumpDirect(const std::string& dumpPath, const std::string& xlsxPath)
{
    using namespace dump;
    FILE* f = std::fopen(dumpPath.c_str(), "rb");
    if (!f)
        return false;
    lxw_workbook* wb = workbook_new(xlsxPath.c_str());
    const int landscape = get<int>(f);
    double margins[4];
    for (double& m : margins)
        m = get<double>(f) / 72;
    const int fitToWidth = get<int>(f);
    const int isProtected = get<int>(f);
    const std::string password = getText(f);
    std::vector<std::uint32_t> widths(std::size_t(std::max(get<int>(f), 0)));
    for (std::uint32_t& w : widths)
        w = std::uint32_t(get<int>(f));
    std::vector<int> breaks(get<std::uint32_t>(f));
    for (int& b : breaks)
        b = get<int>(f);

    // A worksheet holds at most LXW_ROW_MAX rows: a longer sheet goes into
    // worksheets of their own from row 1, each cut at a page start, so that
    // every cell is written as the program writes it.
    std::vector<int> partStarts{1};
    const int maxRows = int(LXW_ROW_MAX);
    int lastFit = 1; // the latest page start that may begin the next part
    for (int b : breaks) {
        while (b - partStarts.back() > maxRows)
            partStarts.push_back(lastFit > partStarts.back() ? lastFit
                                                             : partStarts.back() + maxRows);
        lastFit = b;
    }
    std::vector<lxw_worksheet*> sheets;
    for (std::size_t i = 0; i < partStarts.size(); ++i) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        worksheet_set_paper(ws, 9);
        // Rows left at the model's default height print at that height, as
        // in the program's own workbook.
        worksheet_set_default_row(ws, office::kDefaultRowHeight, LXW_FALSE);
        if (landscape)
            worksheet_set_landscape(ws);
        worksheet_set_margins(ws, margins[0], margins[1], margins[2], margins[3]);
        if (fitToWidth)
            worksheet_fit_to_pages(ws, 1, 0);
        for (std::size_t c = 0; c < widths.size(); ++c)
            worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
        sheets.push_back(ws);
    }
    // The worksheet of a row and the row's 0-based number in it.
    auto at = [&](int row) {
        const std::size_t part = std::size_t(
            std::upper_bound(partStarts.begin(), partStarts.end(), row) - partStarts.begin() - 1);
        return std::pair<lxw_worksheet*, lxw_row_t>(sheets[part],
                                                    lxw_row_t(row - partStarts[part]));
    };
    for (std::size_t part = 0; part < partStarts.size(); ++part) {
        std::vector<lxw_row_t> local;
        for (int b : breaks)
            if (b > partStarts[part] &&
                (part + 1 == partStarts.size() || b < partStarts[part + 1]) &&
                local.size() + 1 < LXW_BREAKS_MAX)
                local.push_back(lxw_row_t(b - partStarts[part]));
        if (!local.empty()) {
            local.push_back(0);
            worksheet_set_h_pagebreaks(sheets[part], local.data());
        }
    }

    const int rows = get<int>(f);
    for (int r = 1; r <= rows; ++r) {
        const double h = get<double>(f);
        if (h != office::kDefaultRowHeight) {
            const auto [ws, row] = at(r);
            worksheet_set_row(ws, row, h, nullptr);
        }
    }

    // The merges alone; their cells follow with the other cells.
    for (auto n = get<std::uint32_t>(f); n > 0; --n) {
        int v[4];
        for (int& x : v)
            x = get<int>(f);
        const auto [ws, first] = at(v[0]);
        const lxw_row_t last = std::min<lxw_row_t>(first + lxw_row_t(v[2] - v[0]), LXW_ROW_MAX - 1);
        worksheet_merge_range(ws, first, lxw_col_t(v[1] - 1), last, lxw_col_t(v[3] - 1), "",
                              nullptr);
    }

    std::map<std::string, lxw_format*> formats;
    auto border = [](std::uint8_t style) {
        return style == std::uint8_t(office::LineStyle::Thin)     ? LXW_BORDER_THIN
               : style == std::uint8_t(office::LineStyle::Double) ? LXW_BORDER_DOUBLE
                                                                  : LXW_BORDER_NONE;
    };
    for (auto n = get<std::uint32_t>(f); n > 0; --n) {
        const int r = get<int>(f), c = get<int>(f);
        const std::string text = getText(f);
        std::string key = getText(f); // the font name, then the rest of the format
        const std::size_t fontLength = key.size();
        const std::size_t rest = sizeof(float) + 3 + 4 * 5;
        key.resize(fontLength + rest);
        if (std::fread(key.data() + fontLength, 1, rest, f) != rest)
            break;
        auto [it, added] = formats.try_emplace(key, nullptr);
        if (added) {
            const char* p = key.data() + fontLength;
            float size;
            std::memcpy(&size, p, sizeof size);
            p += sizeof size;
            const auto horizontal = std::uint8_t(p[0]), vertical = std::uint8_t(p[1]),
                       flags = std::uint8_t(p[2]);
            p += 3;
            lxw_format* x = workbook_add_format(wb);
            format_set_font_name(x, fontLength ? key.substr(0, fontLength).c_str() : "宋体");
            format_set_font_size(x, size > 0 ? size : 12);
            static const std::uint8_t h[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER,
                                             LXW_ALIGN_RIGHT};
            static const std::uint8_t v[] = {LXW_ALIGN_VERTICAL_BOTTOM, LXW_ALIGN_VERTICAL_TOP,
                                             LXW_ALIGN_VERTICAL_CENTER};
            if (horizontal)
                format_set_align(x, h[horizontal & 3]);
            format_set_align(x, v[vertical % 3]);
            if (flags & 1)
                format_set_bold(x);
            if (flags & 2)
                format_set_text_wrap(x);
            if (flags & 4)
                format_set_shrink(x);
            if (flags & 8)
                format_set_rotation(x, 270);
            void (*setLine[4])(lxw_format*, uint8_t) = {format_set_top, format_set_bottom,
                                                        format_set_left, format_set_right};
            void (*setColour[4])(lxw_format*,
                                 lxw_color_t) = {format_set_top_color, format_set_bottom_color,
                                                 format_set_left_color, format_set_right_color};
            for (int side = 0; side < 4; ++side, p += 5) {
                std::uint32_t rgb;
                std::memcpy(&rgb, p + 1, sizeof rgb);
                if (std::uint8_t(p[0]) == 0)
                    continue;
                setLine[side](x, border(std::uint8_t(p[0])));
                if (rgb)
                    setColour[side](x, rgb);
            }
            it->second = x;
        }
        const auto [ws, row] = at(r);
        if (text.empty())
            worksheet_write_blank(ws, row, lxw_col_t(c - 1), it->second);
        else
            worksheet_write_string(ws, row, lxw_col_t(c - 1), text.c_str(), it->second);
    }

    // Pictures from their bytes, placed and scaled as on the sheet.
    for (auto n = get<std::uint32_t>(f); n > 0; --n) {
        const int row = get<int>(f), column = get<int>(f);
        double v[6];
        for (double& x : v)
            x = get<double>(f);
        const int pw = get<int>(f), ph = get<int>(f);
        const std::string bytes = getText(f); // the library keeps a copy
        lxw_image_options options{};
        options.x_offset = std::int32_t(v[0] / 0.75);
        options.y_offset = std::int32_t(v[1] / 0.75);
        options.x_scale = pw > 0 ? v[2] / 0.75 / (pw * 96.0 / v[4]) : 1;
        options.y_scale = ph > 0 ? v[3] / 0.75 / (ph * 96.0 / v[5]) : 1;
        const auto [ws, local] = at(row);
        if (worksheet_insert_image_buffer_opt(ws, local, lxw_col_t(column - 1),
                                              reinterpret_cast<const unsigned char*>(bytes.data()),
                                              bytes.size(), &options) != LXW_NO_ERROR) {
            std::fclose(f);
            workbook_close(wb);
            return false;
        }
    }
    std::fclose(f);
    if (isProtected)
        for (lxw_worksheet* ws : sheets)
            worksheet_protect(ws, password.c_str(), nullptr);
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace bench
