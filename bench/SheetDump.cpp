// The record and play-back of libxlsxwriter calls (see SheetDump.h). The
// executable is linked with --wrap for every entry point below: the
// program's calls reach __wrap_x, which notes the call while recording and
// hands it on to the library (__real_x); the play-back calls __real_x alone.

#include "bench/SheetDump.h"

#include "bench/BenchSupport.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{

enum class Op : std::uint8_t {
    NewBook = 1,
    AddSheet,
    AddFormat,
    FontName,
    FontSize,
    Bold,
    Shrink,
    Wrap,
    Align,
    Rotation,
    Border,      // side, style
    BorderColor, // side, colour
    DefaultRow,
    RowSizeChanged,
    ColumnPixels,
    SetRow,
    String,
    Blank,
    MergeRange, // worksheet_merge_range
    MergeArea,  // an area put straight into the worksheet's list
    Image,
    PrintArea,
    Protect,
    HBreaks,
    VBreaks,
    Landscape,
    Portrait,
    Margins,
    Paper,
    PrintScale,
    FitToPages,
    Close,
};

// ---- recording ----------------------------------------------------------

struct SheetState {
    std::uint32_t index = 0;
    std::uint16_t merges = 0;              // areas recorded so far
    lxw_merged_range* lastMerge = nullptr; // the last of them
    std::uint8_t rowSizeChanged = 0;
};

struct Recorder {
    FILE* file = nullptr;
    std::unordered_map<const lxw_worksheet*, SheetState> sheets;
    std::unordered_map<const lxw_format*, std::uint32_t> formats;
    bool failed = false;
};

Recorder* g_recorder = nullptr;

template <typename T> void put(T v)
{
    std::fwrite(&v, sizeof v, 1, g_recorder->file);
}

void putOp(Op op)
{
    put(std::uint8_t(op));
}

void putText(const char* s)
{
    if (!s) {
        put(std::uint32_t(0xFFFFFFFF));
        return;
    }
    const auto n = std::uint32_t(std::strlen(s));
    put(n);
    std::fwrite(s, 1, n, g_recorder->file);
}

void putFormat(const lxw_format* f)
{
    if (!f) {
        put(std::uint32_t(0xFFFFFFFF));
        return;
    }
    const auto it = g_recorder->formats.find(f);
    put(it == g_recorder->formats.end() ? std::uint32_t(0xFFFFFFFF) : it->second);
}

// Notes what the program did to the worksheet's own fields since its last
// call (merged areas added to the list, the row-size flag) and then the
// worksheet the call is about.
void putSheet(lxw_worksheet* ws)
{
    auto it = g_recorder->sheets.find(ws);
    if (it == g_recorder->sheets.end()) {
        g_recorder->failed = true;
        put(std::uint32_t(0));
        return;
    }
    SheetState& s = it->second;
    if (ws->merged_range_count != s.merges) {
        lxw_merged_range* m =
            s.lastMerge ? STAILQ_NEXT(s.lastMerge, list_pointers) : STAILQ_FIRST(ws->merged_ranges);
        for (; m; m = STAILQ_NEXT(m, list_pointers)) {
            putOp(Op::MergeArea);
            put(s.index);
            put(m->first_row);
            put(m->first_col);
            put(m->last_row);
            put(m->last_col);
            s.lastMerge = m;
        }
        s.merges = ws->merged_range_count;
    }
    if (ws->row_size_changed != s.rowSizeChanged) {
        putOp(Op::RowSizeChanged);
        put(s.index);
        put(std::uint8_t(ws->row_size_changed));
        s.rowSizeChanged = ws->row_size_changed;
    }
}

// The call's op and worksheet.
void putSheetOp(Op op, lxw_worksheet* ws)
{
    putSheet(ws);
    putOp(op);
    put(g_recorder->sheets[ws].index);
}

// After the library's own work: the flag as it left it.
void noteSheet(lxw_worksheet* ws)
{
    if (g_recorder)
        g_recorder->sheets[ws].rowSizeChanged = ws->row_size_changed;
}

void putFormatOp(Op op, lxw_format* f)
{
    putOp(op);
    putFormat(f);
}

} // namespace

extern "C" {

// The library's own entry points.
lxw_workbook* __real_workbook_new(const char*);
lxw_workbook* __real_workbook_new_opt(const char*, lxw_workbook_options*);
lxw_worksheet* __real_workbook_add_worksheet(lxw_workbook*, const char*);
lxw_format* __real_workbook_add_format(lxw_workbook*);
lxw_error __real_workbook_close(lxw_workbook*);
void __real_format_set_font_name(lxw_format*, const char*);
void __real_format_set_font_size(lxw_format*, double);
void __real_format_set_bold(lxw_format*);
void __real_format_set_shrink(lxw_format*);
void __real_format_set_text_wrap(lxw_format*);
void __real_format_set_align(lxw_format*, uint8_t);
void __real_format_set_rotation(lxw_format*, int16_t);
void __real_format_set_top(lxw_format*, uint8_t);
void __real_format_set_bottom(lxw_format*, uint8_t);
void __real_format_set_left(lxw_format*, uint8_t);
void __real_format_set_right(lxw_format*, uint8_t);
void __real_format_set_top_color(lxw_format*, lxw_color_t);
void __real_format_set_bottom_color(lxw_format*, lxw_color_t);
void __real_format_set_left_color(lxw_format*, lxw_color_t);
void __real_format_set_right_color(lxw_format*, lxw_color_t);
void __real_worksheet_set_default_row(lxw_worksheet*, double, uint8_t);
lxw_error __real_worksheet_set_column_pixels(lxw_worksheet*, lxw_col_t, lxw_col_t, uint32_t,
                                             lxw_format*);
lxw_error __real_worksheet_set_row(lxw_worksheet*, lxw_row_t, double, lxw_format*);
lxw_error __real_worksheet_write_string(lxw_worksheet*, lxw_row_t, lxw_col_t, const char*,
                                        lxw_format*);
lxw_error __real_worksheet_write_blank(lxw_worksheet*, lxw_row_t, lxw_col_t, lxw_format*);
lxw_error __real_worksheet_merge_range(lxw_worksheet*, lxw_row_t, lxw_col_t, lxw_row_t, lxw_col_t,
                                       const char*, lxw_format*);
lxw_error __real_worksheet_insert_image_buffer_opt(lxw_worksheet*, lxw_row_t, lxw_col_t,
                                                   const unsigned char*, size_t,
                                                   lxw_image_options*);
lxw_error __real_worksheet_print_area(lxw_worksheet*, lxw_row_t, lxw_col_t, lxw_row_t, lxw_col_t);
void __real_worksheet_protect(lxw_worksheet*, const char*, lxw_protection*);
lxw_error __real_worksheet_set_h_pagebreaks(lxw_worksheet*, lxw_row_t[]);
lxw_error __real_worksheet_set_v_pagebreaks(lxw_worksheet*, lxw_col_t[]);
void __real_worksheet_set_landscape(lxw_worksheet*);
void __real_worksheet_set_portrait(lxw_worksheet*);
void __real_worksheet_set_margins(lxw_worksheet*, double, double, double, double);
void __real_worksheet_set_paper(lxw_worksheet*, uint8_t);
void __real_worksheet_set_print_scale(lxw_worksheet*, uint16_t);
void __real_worksheet_fit_to_pages(lxw_worksheet*, uint16_t, uint16_t);

lxw_workbook* __wrap_workbook_new(const char* filename)
{
    if (g_recorder) {
        putOp(Op::NewBook);
        put(std::uint8_t(0));
        put(std::uint8_t(0));
    }
    return __real_workbook_new(filename);
}

lxw_workbook* __wrap_workbook_new_opt(const char* filename, lxw_workbook_options* options)
{
    if (g_recorder) {
        putOp(Op::NewBook);
        put(std::uint8_t(options ? options->constant_memory : 0));
        put(std::uint8_t(options ? options->use_zip64 : 0));
    }
    return __real_workbook_new_opt(filename, options);
}

lxw_worksheet* __wrap_workbook_add_worksheet(lxw_workbook* wb, const char* name)
{
    lxw_worksheet* ws = __real_workbook_add_worksheet(wb, name);
    if (g_recorder && ws) {
        putOp(Op::AddSheet);
        putText(name);
        SheetState s;
        s.index = std::uint32_t(g_recorder->sheets.size());
        s.rowSizeChanged = ws->row_size_changed;
        g_recorder->sheets[ws] = s;
    }
    return ws;
}

lxw_format* __wrap_workbook_add_format(lxw_workbook* wb)
{
    lxw_format* f = __real_workbook_add_format(wb);
    if (g_recorder && f) {
        putOp(Op::AddFormat);
        g_recorder->formats.emplace(f, std::uint32_t(g_recorder->formats.size()));
    }
    return f;
}

lxw_error __wrap_workbook_close(lxw_workbook* wb)
{
    if (g_recorder) {
        for (auto& [ws, s] : g_recorder->sheets)
            putSheet(const_cast<lxw_worksheet*>(ws));
        putOp(Op::Close);
    }
    return __real_workbook_close(wb);
}

void __wrap_format_set_font_name(lxw_format* f, const char* name)
{
    if (g_recorder) {
        putFormatOp(Op::FontName, f);
        putText(name);
    }
    __real_format_set_font_name(f, name);
}

void __wrap_format_set_font_size(lxw_format* f, double size)
{
    if (g_recorder) {
        putFormatOp(Op::FontSize, f);
        put(size);
    }
    __real_format_set_font_size(f, size);
}

void __wrap_format_set_bold(lxw_format* f)
{
    if (g_recorder)
        putFormatOp(Op::Bold, f);
    __real_format_set_bold(f);
}

void __wrap_format_set_shrink(lxw_format* f)
{
    if (g_recorder)
        putFormatOp(Op::Shrink, f);
    __real_format_set_shrink(f);
}

void __wrap_format_set_text_wrap(lxw_format* f)
{
    if (g_recorder)
        putFormatOp(Op::Wrap, f);
    __real_format_set_text_wrap(f);
}

void __wrap_format_set_align(lxw_format* f, uint8_t alignment)
{
    if (g_recorder) {
        putFormatOp(Op::Align, f);
        put(alignment);
    }
    __real_format_set_align(f, alignment);
}

void __wrap_format_set_rotation(lxw_format* f, int16_t angle)
{
    if (g_recorder) {
        putFormatOp(Op::Rotation, f);
        put(angle);
    }
    __real_format_set_rotation(f, angle);
}

namespace
{
void putBorder(lxw_format* f, std::uint8_t side, std::uint8_t style)
{
    if (g_recorder) {
        putFormatOp(Op::Border, f);
        put(side);
        put(style);
    }
}
void putBorderColor(lxw_format* f, std::uint8_t side, lxw_color_t color)
{
    if (g_recorder) {
        putFormatOp(Op::BorderColor, f);
        put(side);
        put(color);
    }
}
} // namespace

void __wrap_format_set_top(lxw_format* f, uint8_t style)
{
    putBorder(f, 0, style);
    __real_format_set_top(f, style);
}
void __wrap_format_set_bottom(lxw_format* f, uint8_t style)
{
    putBorder(f, 1, style);
    __real_format_set_bottom(f, style);
}
void __wrap_format_set_left(lxw_format* f, uint8_t style)
{
    putBorder(f, 2, style);
    __real_format_set_left(f, style);
}
void __wrap_format_set_right(lxw_format* f, uint8_t style)
{
    putBorder(f, 3, style);
    __real_format_set_right(f, style);
}
void __wrap_format_set_top_color(lxw_format* f, lxw_color_t color)
{
    putBorderColor(f, 0, color);
    __real_format_set_top_color(f, color);
}
void __wrap_format_set_bottom_color(lxw_format* f, lxw_color_t color)
{
    putBorderColor(f, 1, color);
    __real_format_set_bottom_color(f, color);
}
void __wrap_format_set_left_color(lxw_format* f, lxw_color_t color)
{
    putBorderColor(f, 2, color);
    __real_format_set_left_color(f, color);
}
void __wrap_format_set_right_color(lxw_format* f, lxw_color_t color)
{
    putBorderColor(f, 3, color);
    __real_format_set_right_color(f, color);
}

void __wrap_worksheet_set_default_row(lxw_worksheet* ws, double height, uint8_t hide)
{
    if (g_recorder) {
        putSheetOp(Op::DefaultRow, ws);
        put(height);
        put(hide);
    }
    __real_worksheet_set_default_row(ws, height, hide);
    noteSheet(ws);
}

lxw_error __wrap_worksheet_set_column_pixels(lxw_worksheet* ws, lxw_col_t first, lxw_col_t last,
                                             uint32_t pixels, lxw_format* f)
{
    if (g_recorder) {
        putSheetOp(Op::ColumnPixels, ws);
        put(first);
        put(last);
        put(pixels);
        putFormat(f);
    }
    const lxw_error e = __real_worksheet_set_column_pixels(ws, first, last, pixels, f);
    noteSheet(ws);
    return e;
}

lxw_error __wrap_worksheet_set_row(lxw_worksheet* ws, lxw_row_t row, double height, lxw_format* f)
{
    if (g_recorder) {
        putSheetOp(Op::SetRow, ws);
        put(row);
        put(height);
        putFormat(f);
    }
    const lxw_error e = __real_worksheet_set_row(ws, row, height, f);
    noteSheet(ws);
    return e;
}

lxw_error __wrap_worksheet_write_string(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col,
                                        const char* s, lxw_format* f)
{
    if (g_recorder) {
        putSheetOp(Op::String, ws);
        put(row);
        put(col);
        putText(s);
        putFormat(f);
    }
    return __real_worksheet_write_string(ws, row, col, s, f);
}

lxw_error __wrap_worksheet_write_blank(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col,
                                       lxw_format* f)
{
    if (g_recorder) {
        putSheetOp(Op::Blank, ws);
        put(row);
        put(col);
        putFormat(f);
    }
    return __real_worksheet_write_blank(ws, row, col, f);
}

lxw_error __wrap_worksheet_merge_range(lxw_worksheet* ws, lxw_row_t firstRow, lxw_col_t firstCol,
                                       lxw_row_t lastRow, lxw_col_t lastCol, const char* s,
                                       lxw_format* f)
{
    if (g_recorder) {
        putSheetOp(Op::MergeRange, ws);
        put(firstRow);
        put(firstCol);
        put(lastRow);
        put(lastCol);
        putText(s);
        putFormat(f);
    }
    const lxw_error e =
        __real_worksheet_merge_range(ws, firstRow, firstCol, lastRow, lastCol, s, f);
    if (g_recorder) { // the library's own area is recorded with the call
        SheetState& state = g_recorder->sheets[ws];
        lxw_merged_range* m = state.lastMerge ? state.lastMerge : STAILQ_FIRST(ws->merged_ranges);
        while (m && STAILQ_NEXT(m, list_pointers))
            m = STAILQ_NEXT(m, list_pointers);
        state.lastMerge = m;
        state.merges = ws->merged_range_count;
    }
    return e;
}

lxw_error __wrap_worksheet_insert_image_buffer_opt(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col,
                                                   const unsigned char* buffer, size_t size,
                                                   lxw_image_options* options)
{
    if (g_recorder) {
        putSheetOp(Op::Image, ws);
        put(row);
        put(col);
        lxw_image_options o{};
        if (options) {
            o.x_offset = options->x_offset;
            o.y_offset = options->y_offset;
            o.x_scale = options->x_scale;
            o.y_scale = options->y_scale;
            o.object_position = options->object_position;
        }
        put(std::uint8_t(options != nullptr));
        put(o.x_offset);
        put(o.y_offset);
        put(o.x_scale);
        put(o.y_scale);
        put(o.object_position);
        put(std::uint64_t(size));
        std::fwrite(buffer, 1, size, g_recorder->file);
    }
    const lxw_error e =
        __real_worksheet_insert_image_buffer_opt(ws, row, col, buffer, size, options);
    noteSheet(ws);
    return e;
}

lxw_error __wrap_worksheet_print_area(lxw_worksheet* ws, lxw_row_t firstRow, lxw_col_t firstCol,
                                      lxw_row_t lastRow, lxw_col_t lastCol)
{
    if (g_recorder) {
        putSheetOp(Op::PrintArea, ws);
        put(firstRow);
        put(firstCol);
        put(lastRow);
        put(lastCol);
    }
    return __real_worksheet_print_area(ws, firstRow, firstCol, lastRow, lastCol);
}

void __wrap_worksheet_protect(lxw_worksheet* ws, const char* password, lxw_protection* options)
{
    if (g_recorder) {
        putSheetOp(Op::Protect, ws);
        putText(password);
        if (options)
            g_recorder->failed = true; // not recorded
    }
    __real_worksheet_protect(ws, password, options);
}

lxw_error __wrap_worksheet_set_h_pagebreaks(lxw_worksheet* ws, lxw_row_t breaks[])
{
    if (g_recorder) {
        putSheetOp(Op::HBreaks, ws);
        std::uint32_t n = 0;
        while (breaks[n])
            ++n;
        put(n);
        std::fwrite(breaks, sizeof(lxw_row_t), n, g_recorder->file);
    }
    return __real_worksheet_set_h_pagebreaks(ws, breaks);
}

lxw_error __wrap_worksheet_set_v_pagebreaks(lxw_worksheet* ws, lxw_col_t breaks[])
{
    if (g_recorder) {
        putSheetOp(Op::VBreaks, ws);
        std::uint32_t n = 0;
        while (breaks[n])
            ++n;
        put(n);
        std::fwrite(breaks, sizeof(lxw_col_t), n, g_recorder->file);
    }
    return __real_worksheet_set_v_pagebreaks(ws, breaks);
}

void __wrap_worksheet_set_landscape(lxw_worksheet* ws)
{
    if (g_recorder)
        putSheetOp(Op::Landscape, ws);
    __real_worksheet_set_landscape(ws);
}

void __wrap_worksheet_set_portrait(lxw_worksheet* ws)
{
    if (g_recorder)
        putSheetOp(Op::Portrait, ws);
    __real_worksheet_set_portrait(ws);
}

void __wrap_worksheet_set_margins(lxw_worksheet* ws, double left, double right, double top,
                                  double bottom)
{
    if (g_recorder) {
        putSheetOp(Op::Margins, ws);
        for (double v : {left, right, top, bottom})
            put(v);
    }
    __real_worksheet_set_margins(ws, left, right, top, bottom);
}

void __wrap_worksheet_set_paper(lxw_worksheet* ws, uint8_t paper)
{
    if (g_recorder) {
        putSheetOp(Op::Paper, ws);
        put(paper);
    }
    __real_worksheet_set_paper(ws, paper);
}

void __wrap_worksheet_set_print_scale(lxw_worksheet* ws, uint16_t scale)
{
    if (g_recorder) {
        putSheetOp(Op::PrintScale, ws);
        put(scale);
    }
    __real_worksheet_set_print_scale(ws, scale);
}

void __wrap_worksheet_fit_to_pages(lxw_worksheet* ws, uint16_t width, uint16_t height)
{
    if (g_recorder) {
        putSheetOp(Op::FitToPages, ws);
        put(width);
        put(height);
    }
    __real_worksheet_fit_to_pages(ws, width, height);
}

} // extern "C"

namespace
{

// ---- play-back ------------------------------------------------------------

// The record read through a buffer of its own, without a call per field.
class Reader
{
  public:
    explicit Reader(FILE* f) : m_file(f), m_buffer(1 << 20) {}

    bool read(void* out, std::size_t n)
    {
        auto* p = static_cast<char*>(out);
        while (n > 0) {
            if (m_at == m_end && !fill())
                return false;
            const std::size_t take = std::min(n, m_end - m_at);
            std::memcpy(p, m_buffer.data() + m_at, take);
            m_at += take;
            p += take;
            n -= take;
        }
        return true;
    }

    template <typename T> T get()
    {
        T v{};
        if (!read(&v, sizeof v))
            m_ok = false;
        return v;
    }

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }
    bool atEnd() { return m_at == m_end && !fill(); }

  private:
    bool fill()
    {
        m_at = 0;
        m_end = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
        return m_end > 0;
    }

    FILE* m_file;
    std::vector<char> m_buffer;
    std::size_t m_at = 0, m_end = 0;
    bool m_ok = true;
};

constexpr std::uint32_t kNone = 0xFFFFFFFF;

// One call as it is played back: every argument decoded, texts and pictures
// in memory of their own.
struct Call {
    Op op{};
    std::uint8_t small = 0; // a byte argument
    lxw_col_t col = 0, col2 = 0;
    std::uint32_t sheet = 0;
    std::uint32_t format = kNone;
    lxw_row_t row = 0;
    lxw_row_t row2 = 0;         // also: where further arguments start in `numbers`
    const char* text = nullptr; // null for none; a picture's bytes
};

struct Picture {
    std::size_t size = 0;
    bool withOptions = false;
    lxw_image_options options{};
};

// Blocks that never move once given out.
class Arena
{
  public:
    char* take(std::size_t n)
    {
        if (n > kBlock / 4) {
            m_blocks.emplace_back(new char[n]);
            return m_blocks.back().get();
        }
        if (m_blocks.empty() || m_used + n > kBlock) {
            m_current = new char[kBlock];
            m_blocks.emplace_back(m_current);
            m_used = 0;
        }
        char* p = m_current + m_used;
        m_used += n;
        return p;
    }

  private:
    static constexpr std::size_t kBlock = std::size_t(16) << 20;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_current = nullptr;
    std::size_t m_used = 0;
};

} // namespace

namespace bench
{

// A record read and decoded: the calls in order and their arguments.
struct LoadedRecording {
    std::vector<Call> calls;
    std::vector<double> numbers;
    std::vector<std::uint32_t> breaks; // each list ends in 0
    std::vector<Picture> pictures;
    Arena memory;
    RecordedWorkbook book;
};

namespace
{

// A text of the record, 0-terminated; false for a null text.
bool readText(Reader& in, Arena& memory, const char** out)
{
    const auto n = in.get<std::uint32_t>();
    if (n == kNone) {
        *out = nullptr;
        return false;
    }
    char* p = memory.take(std::size_t(n) + 1);
    if (n && !in.read(p, n))
        in.fail();
    p[n] = '\0';
    *out = p;
    return true;
}

bool decode(Reader& in, LoadedRecording& r)
{
    RecordedWorkbook& book = r.book;
    bool opened = false, closed = false;
    auto sheet = [&](Call& c) {
        c.sheet = in.get<std::uint32_t>();
        return c.sheet < book.worksheets;
    };
    auto format = [&](Call& c) {
        c.format = in.get<std::uint32_t>();
        if (c.format >= book.formats)
            c.format = kNone;
    };
    auto number = [&](Call& c) {
        c.row2 = lxw_row_t(r.numbers.size());
        r.numbers.push_back(in.get<double>());
    };
    while (!closed && in.ok() && !in.atEnd()) {
        Call c;
        c.op = Op(in.get<std::uint8_t>());
        if ((c.op == Op::NewBook) == opened)
            return false;
        bool ok = true;
        switch (c.op) {
        case Op::NewBook:
            c.small = in.get<std::uint8_t>(); // constant memory
            c.col = in.get<std::uint8_t>();   // zip64
            book.constantMemory = c.small != 0;
            opened = true;
            break;
        case Op::AddSheet:
            readText(in, r.memory, &c.text);
            ++book.worksheets;
            break;
        case Op::AddFormat:
            ++book.formats;
            break;
        case Op::FontName:
            format(c);
            readText(in, r.memory, &c.text);
            break;
        case Op::FontSize:
            format(c);
            number(c);
            break;
        case Op::Bold:
        case Op::Shrink:
        case Op::Wrap:
            format(c);
            break;
        case Op::Align:
            format(c);
            c.small = in.get<std::uint8_t>();
            break;
        case Op::Rotation:
            format(c);
            c.row = lxw_row_t(in.get<std::int16_t>());
            break;
        case Op::Border:
            format(c);
            c.col = in.get<std::uint8_t>() & 3; // side
            c.small = in.get<std::uint8_t>();
            break;
        case Op::BorderColor:
            format(c);
            c.col = in.get<std::uint8_t>() & 3;
            c.row = in.get<lxw_color_t>();
            break;
        case Op::DefaultRow:
            ok = sheet(c);
            number(c);
            c.small = in.get<std::uint8_t>();
            break;
        case Op::RowSizeChanged:
            ok = sheet(c);
            c.small = in.get<std::uint8_t>();
            break;
        case Op::ColumnPixels:
            ok = sheet(c);
            c.col = in.get<lxw_col_t>();
            c.col2 = in.get<lxw_col_t>();
            c.row = in.get<std::uint32_t>();
            format(c);
            break;
        case Op::SetRow:
            ok = sheet(c);
            c.row = in.get<lxw_row_t>();
            number(c);
            format(c);
            break;
        case Op::String:
            ok = sheet(c);
            c.row = in.get<lxw_row_t>();
            c.col = in.get<lxw_col_t>();
            readText(in, r.memory, &c.text);
            format(c);
            ++book.cells;
            break;
        case Op::Blank:
            ok = sheet(c);
            c.row = in.get<lxw_row_t>();
            c.col = in.get<lxw_col_t>();
            format(c);
            ++book.cells;
            break;
        case Op::MergeRange:
        case Op::MergeArea:
        case Op::PrintArea:
            ok = sheet(c);
            c.row = in.get<lxw_row_t>();
            c.col = in.get<lxw_col_t>();
            c.row2 = in.get<lxw_row_t>();
            c.col2 = in.get<lxw_col_t>();
            if (c.op == Op::MergeRange) {
                readText(in, r.memory, &c.text);
                format(c);
            }
            if (c.op != Op::PrintArea)
                ++book.merges;
            break;
        case Op::Image: {
            ok = sheet(c);
            c.row = in.get<lxw_row_t>();
            c.col = in.get<lxw_col_t>();
            Picture p;
            p.withOptions = in.get<std::uint8_t>() != 0;
            p.options.x_offset = in.get<std::int32_t>();
            p.options.y_offset = in.get<std::int32_t>();
            p.options.x_scale = in.get<double>();
            p.options.y_scale = in.get<double>();
            p.options.object_position = in.get<std::uint8_t>();
            p.size = std::size_t(in.get<std::uint64_t>());
            char* bytes = r.memory.take(std::max<std::size_t>(p.size, 1));
            if (p.size && !in.read(bytes, p.size))
                in.fail();
            c.text = bytes;
            c.row2 = lxw_row_t(r.pictures.size());
            r.pictures.push_back(p);
            ++book.pictures;
            break;
        }
        case Op::Protect:
            ok = sheet(c);
            readText(in, r.memory, &c.text);
            break;
        case Op::HBreaks:
        case Op::VBreaks: {
            ok = sheet(c);
            c.row2 = lxw_row_t(r.breaks.size());
            const auto n = in.get<std::uint32_t>();
            for (std::uint32_t i = 0; i < n && in.ok(); ++i)
                r.breaks.push_back(c.op == Op::HBreaks ? in.get<lxw_row_t>() : in.get<lxw_col_t>());
            r.breaks.push_back(0);
            break;
        }
        case Op::Landscape:
        case Op::Portrait:
            ok = sheet(c);
            break;
        case Op::Margins:
            ok = sheet(c);
            c.row2 = lxw_row_t(r.numbers.size());
            for (int i = 0; i < 4; ++i)
                r.numbers.push_back(in.get<double>());
            break;
        case Op::Paper:
            ok = sheet(c);
            c.small = in.get<std::uint8_t>();
            break;
        case Op::PrintScale:
            ok = sheet(c);
            c.row = in.get<std::uint16_t>();
            break;
        case Op::FitToPages:
            ok = sheet(c);
            c.col = in.get<std::uint16_t>();
            c.col2 = in.get<std::uint16_t>();
            break;
        case Op::Close:
            closed = true;
            break;
        default:
            return false;
        }
        if (!ok || !in.ok())
            return false;
        r.calls.push_back(c);
    }
    return closed;
}

// The library alone: every call handed to it as the program made it.
bool play(const LoadedRecording& r, const std::string& xlsxPath)
{
    lxw_workbook* wb = nullptr;
    std::vector<lxw_worksheet*> sheets;
    std::vector<lxw_format*> formats;
    sheets.reserve(r.book.worksheets);
    formats.reserve(r.book.formats);
    void (*const setBorder[4])(lxw_format*,
                               uint8_t) = {__real_format_set_top, __real_format_set_bottom,
                                           __real_format_set_left, __real_format_set_right};
    void (*const setBorderColor[4])(lxw_format*, lxw_color_t) = {
        __real_format_set_top_color, __real_format_set_bottom_color, __real_format_set_left_color,
        __real_format_set_right_color};
    bool ok = true;
    for (const Call& c : r.calls) {
        lxw_format* const x = c.format == kNone ? nullptr : formats[c.format];
        lxw_worksheet* const ws = c.sheet < sheets.size() ? sheets[c.sheet] : nullptr;
        switch (c.op) {
        case Op::NewBook: {
            lxw_workbook_options options{};
            options.constant_memory = c.small;
            options.use_zip64 = std::uint8_t(c.col);
            wb = __real_workbook_new_opt(xlsxPath.c_str(), &options);
            if (!wb)
                return false;
            break;
        }
        case Op::AddSheet: {
            lxw_worksheet* added = __real_workbook_add_worksheet(wb, c.text);
            if (!added)
                ok = false;
            sheets.push_back(added);
            break;
        }
        case Op::AddFormat:
            formats.push_back(__real_workbook_add_format(wb));
            break;
        case Op::FontName:
            __real_format_set_font_name(x, c.text ? c.text : "");
            break;
        case Op::FontSize:
            __real_format_set_font_size(x, r.numbers[c.row2]);
            break;
        case Op::Bold:
            __real_format_set_bold(x);
            break;
        case Op::Shrink:
            __real_format_set_shrink(x);
            break;
        case Op::Wrap:
            __real_format_set_text_wrap(x);
            break;
        case Op::Align:
            __real_format_set_align(x, c.small);
            break;
        case Op::Rotation:
            __real_format_set_rotation(x, std::int16_t(c.row));
            break;
        case Op::Border:
            setBorder[c.col](x, c.small);
            break;
        case Op::BorderColor:
            setBorderColor[c.col](x, c.row);
            break;
        case Op::DefaultRow:
            if (ws)
                __real_worksheet_set_default_row(ws, r.numbers[c.row2], c.small);
            break;
        case Op::RowSizeChanged:
            if (ws)
                ws->row_size_changed = c.small;
            break;
        case Op::ColumnPixels:
            if (ws)
                __real_worksheet_set_column_pixels(ws, c.col, c.col2, c.row, x);
            break;
        case Op::SetRow:
            if (ws)
                __real_worksheet_set_row(ws, c.row, r.numbers[c.row2], x);
            break;
        case Op::String:
            if (ws)
                __real_worksheet_write_string(ws, c.row, c.col, c.text ? c.text : "", x);
            break;
        case Op::Blank:
            if (ws)
                __real_worksheet_write_blank(ws, c.row, c.col, x);
            break;
        case Op::MergeRange:
            if (ws)
                __real_worksheet_merge_range(ws, c.row, c.col, c.row2, c.col2, c.text ? c.text : "",
                                             x);
            break;
        case Op::MergeArea:
            if (ws) {
                auto* range =
                    static_cast<lxw_merged_range*>(std::calloc(1, sizeof(lxw_merged_range)));
                range->first_row = c.row;
                range->first_col = c.col;
                range->last_row = c.row2;
                range->last_col = c.col2;
                STAILQ_INSERT_TAIL(ws->merged_ranges, range, list_pointers);
                ++ws->merged_range_count;
            }
            break;
        case Op::Image: {
            const Picture& p = r.pictures[c.row2];
            lxw_image_options options = p.options;
            if (ws)
                __real_worksheet_insert_image_buffer_opt(
                    ws, c.row, c.col, reinterpret_cast<const unsigned char*>(c.text), p.size,
                    p.withOptions ? &options : nullptr);
            break;
        }
        case Op::PrintArea:
            if (ws)
                __real_worksheet_print_area(ws, c.row, c.col, c.row2, c.col2);
            break;
        case Op::Protect:
            if (ws)
                __real_worksheet_protect(ws, c.text, nullptr);
            break;
        case Op::HBreaks:
            if (ws)
                __real_worksheet_set_h_pagebreaks(ws,
                                                  const_cast<lxw_row_t*>(r.breaks.data() + c.row2));
            break;
        case Op::VBreaks:
            if (ws) {
                std::vector<lxw_col_t> columns;
                for (const std::uint32_t* b = r.breaks.data() + c.row2;; ++b) {
                    columns.push_back(lxw_col_t(*b));
                    if (*b == 0)
                        break;
                }
                __real_worksheet_set_v_pagebreaks(ws, columns.data());
            }
            break;
        case Op::Landscape:
            if (ws)
                __real_worksheet_set_landscape(ws);
            break;
        case Op::Portrait:
            if (ws)
                __real_worksheet_set_portrait(ws);
            break;
        case Op::Margins:
            if (ws)
                __real_worksheet_set_margins(ws, r.numbers[c.row2], r.numbers[c.row2 + 1],
                                             r.numbers[c.row2 + 2], r.numbers[c.row2 + 3]);
            break;
        case Op::Paper:
            if (ws)
                __real_worksheet_set_paper(ws, c.small);
            break;
        case Op::PrintScale:
            if (ws)
                __real_worksheet_set_print_scale(ws, std::uint16_t(c.row));
            break;
        case Op::FitToPages:
            if (ws)
                __real_worksheet_fit_to_pages(ws, c.col, c.col2);
            break;
        case Op::Close:
            return wb && __real_workbook_close(wb) == LXW_NO_ERROR && ok;
        }
    }
    if (wb)
        __real_workbook_close(wb);
    return false;
}

} // namespace

bool startRecording(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    g_recorder = new Recorder;
    g_recorder->file = f;
    return true;
}

bool stopRecording()
{
    if (!g_recorder)
        return false;
    const bool ok = !g_recorder->failed && !std::ferror(g_recorder->file);
    const bool closed = std::fclose(g_recorder->file) == 0;
    delete g_recorder;
    g_recorder = nullptr;
    return ok && closed;
}

std::unique_ptr<LoadedRecording> loadRecording(const std::string& recordPath)
{
    FILE* f = std::fopen(recordPath.c_str(), "rb");
    if (!f)
        return nullptr;
    auto r = std::make_unique<LoadedRecording>();
    Reader in(f);
    const bool ok = decode(in, *r);
    std::fclose(f);
    if (!ok)
        return nullptr;
    return r;
}

const RecordedWorkbook& recordedBook(const LoadedRecording& recording)
{
    return recording.book;
}

bool playRecording(const LoadedRecording& recording, const std::string& xlsxPath)
{
    return play(recording, xlsxPath);
}

bool replayRecording(const std::string& recordPath, const std::string& xlsxPath,
                     RecordedWorkbook* counts)
{
    const auto recording = loadRecording(recordPath);
    if (!recording)
        return false;
    *counts = recording->book;
    return play(*recording, xlsxPath);
}

bool saveSessionRecorded(const std::string& xlsxPath, const char* recordPath)
{
    if (recordPath && !startRecording(recordPath))
        return false;
    const bool saved = saveSessionWorkbook(xlsxPath);
    return (!recordPath || stopRecording()) && saved;
}

int runBareReplay(const std::string& recordPath, double minSeconds, int exactPlays)
{
    const long beforeKb = residentKb();
    const auto recording = loadRecording(recordPath);
    if (!recording)
        return 1;
    // What the loaded record holds is no part of the library's memory.
    const long recordKb = residentKb() - beforeKb;
    const std::string path = xlsxPath(tempFolder(), "direct");
    double cpu = 0, wall = 0;
    long libraryPeakKb = 0;
    int runs = 0;
    do {
        const auto start = Clock::now();
        const double cpuStart = cpuSeconds();
        if (!play(*recording, path))
            return 1;
        cpu += cpuSeconds() - cpuStart;
        wall += secondsSince(start);
        if (runs++ == 0)
            libraryPeakKb = peakKb() - recordKb;
        unlink(path.c_str());
        // The next play starts from fresh memory, as a process of its own does.
        malloc_trim(0);
    } while (exactPlays > 0 ? runs < exactPlays : cpu < minSeconds);
    const RecordedWorkbook& book = recording->book;
    std::printf("%.4f %.4f %zu %zu %zu %zu %d %ld %d\n", cpu / runs, wall / runs, book.cells,
                book.merges, book.pictures, book.worksheets, int(book.constantMemory),
                libraryPeakKb, runs);
    return 0;
}

bool readBareRun(const std::string& output, BareRun* run)
{
    int constantMemory = 0;
    RecordedWorkbook& book = run->book;
    if (std::sscanf(output.c_str(), "%lf %lf %zu %zu %zu %zu %d %ld %d", &run->seconds, &run->wall,
                    &book.cells, &book.merges, &book.pictures, &book.worksheets, &constantMemory,
                    &run->peakKb, &run->runs) != 9)
        return false;
    book.constantMemory = constantMemory != 0;
    return true;
}

std::string describeBareRun(const RecordedWorkbook& book)
{
    return "the program's own calls played back: " + std::to_string(book.cells) + " cells, " +
           std::to_string(book.merges) + " merged areas, " + std::to_string(book.pictures) +
           " pictures, " + std::to_string(book.worksheets) + " worksheets, " +
           (book.constantMemory ? "constant-memory" : "in-memory") + " mode";
}

} // namespace bench
