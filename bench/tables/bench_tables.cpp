// The five-generation vertical table and the modern vertical table of a
// 10,000-member lineage volume, generated from the database and saved,
// against writing the same cells, formats, merges and geometry straight
// through libxlsxwriter. Every run is a process of its own so that peak
// memory can be compared; the fastest of several runs counts.
#include "bench/BenchSupport.h"
#include "platform/office/XlsxWriter.h"
#include "sheets/DirectoryWalk.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/ProgramState.h"
#include "support/GenealogyFixture.h"
#include "tables/FiveGenVerticalSheet.h"
#include "tables/ModernSheets.h"

#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kMembers = 10000;
constexpr int kDirectories = 20;
constexpr int kRounds = 3;
const std::string kId = "湖南长沙张氏宗谱百忍堂";
const std::string kVolume = "卷零一";

int setup()
{
    fixture::GenealogyOptions options;
    options.members = kMembers;
    options.directoriesPerVolume = kDirectories;
    std::string error;
    if (!fixture::buildGenealogy(options, nullptr, &error)) {
        std::fprintf(stderr, "fixture: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Builds the table into the session's workbook, as its window does.
void build(const std::string& kind)
{
    db::Connection conn;
    conn.open(store::databasePath(kId).string());
    tables::TableProgress progress;
    tables::SheetTexts texts{"华文中宋", "张氏宗谱", "百忍堂", kVolume, false};
    const auto roots = sheets::directoryEntries(conn, kVolume);
    sheets::openExcelSession();
    if (kind == "fivegen") {
        tables::FiveGenOptions options;
        options.volumeTable = kVolume;
        options.roots = roots;
        tables::FiveGenVerticalSheet sheet(texts, 16.5, options.order, progress);
        tables::layOutFiveGenerationTables(conn, options, sheet, progress);
    } else {
        sheets::setPageMargins(50, 50, 50, 41);
        tables::setModernVerticalColumnWidths();
        tables::ModernOptions options;
        options.volumeTable = kVolume;
        options.roots = roots;
        tables::ModernVerticalSheet sheet(texts, progress);
        tables::runModernTables(conn, options, sheet, progress);
    }
}

std::string outputPath(const char* name)
{
    return bench::xlsxPath(bench::tempFolder(), name);
}

int runOurs(const std::string& kind)
{
    const double cpuStart = bench::cpuSeconds(); // processor time: the machine is shared
    build(kind);
    const std::string path = outputPath("ours");
    if (!bench::saveSessionWorkbook(path))
        return 1;
    std::printf("%.3f\n", (bench::cpuSeconds() - cpuStart));
    unlink(path.c_str());
    return 0;
}

// What the direct writer is given: the finished sheet's cells with their
// four borders, its merges and its geometry.
struct Cell {
    int row, column;
    std::string text, font;
    float size;
    int bold, horizontal, vertical, wrap, shrink, stacked;
    int top, bottom, left, right;
};
struct Dump {
    std::vector<Cell> cells;
    std::vector<office::CellRange> merges;
    std::vector<std::pair<int, double>> rowHeights;
    std::vector<std::pair<int, int>> columnPixels;
    std::vector<int> breaks;
};

void putText(FILE* f, const std::string& s)
{
    const std::uint32_t n = std::uint32_t(s.size());
    std::fwrite(&n, sizeof n, 1, f);
    std::fwrite(s.data(), 1, n, f);
}

std::string getText(FILE* f)
{
    std::uint32_t n = 0;
    if (std::fread(&n, sizeof n, 1, f) != 1)
        return {};
    std::string s(n, '\0');
    if (n && std::fread(s.data(), 1, n, f) != n)
        return {};
    return s;
}

template <typename T> void put(FILE* f, T v)
{
    std::fwrite(&v, sizeof v, 1, f);
}

template <typename T> T get(FILE* f)
{
    T v{};
    if (std::fread(&v, sizeof v, 1, f) != 1)
        return T{};
    return v;
}

int style(const office::GridLine& line)
{
    return int(line.style);
}

int runDump(const std::string& kind, const std::string& file)
{
    build(kind);
    const office::Sheet& sheet = *sheets::activeSheet();
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return 1;
    const auto used = sheet.usedRange();
    std::vector<Cell> cells;
    if (used)
        for (int r = used->firstRow; r <= used->lastRow; ++r)
            for (int c = used->firstColumn; c <= used->lastColumn; ++c) {
                if (!sheet.entry(r, c))
                    continue;
                const office::CellFormat fmt = sheet.format(r, c);
                cells.push_back({r, c, std::string(sheet.text(r, c)), sheet.fontName(fmt),
                                 fmt.fontSize, fmt.bold, int(fmt.horizontal), int(fmt.vertical),
                                 fmt.wrap, fmt.shrink, fmt.stacked, style(sheet.topLine(r, c)),
                                 style(sheet.topLine(r + 1, c)), style(sheet.leftLine(r, c)),
                                 style(sheet.leftLine(r, c + 1))});
            }
    put(f, std::uint32_t(cells.size()));
    for (const Cell& c : cells) {
        put(f, c.row);
        put(f, c.column);
        putText(f, c.text);
        putText(f, c.font);
        for (int v : {int(c.size * 4), c.bold, c.horizontal, c.vertical, c.wrap, c.shrink,
                      c.stacked, c.top, c.bottom, c.left, c.right})
            put(f, v);
    }
    const auto merges = sheet.mergedAreas();
    put(f, std::uint32_t(merges.size()));
    for (const auto& m : merges)
        for (int v : {m.firstRow, m.firstColumn, m.lastRow, m.lastColumn})
            put(f, v);
    const int lastRow = used ? used->lastRow : 0;
    put(f, lastRow);
    for (int r = 1; r <= lastRow; ++r)
        put(f, sheet.rowHeight(r));
    put(f, 22);
    for (int c = 1; c <= 22; ++c)
        put(f, office::columnWidthPixels(sheet.columnWidth(c)));
    const auto& breaks = sheet.pageSetup().rowBreaks;
    put(f, std::uint32_t(breaks.size()));
    for (int b : breaks)
        put(f, b);
    std::fclose(f);
    return 0;
}

Dump readDump(const std::string& file)
{
    Dump d;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return d;
    const auto cells = get<std::uint32_t>(f);
    d.cells.reserve(cells);
    for (std::uint32_t i = 0; i < cells; ++i) {
        Cell c{};
        c.row = get<int>(f);
        c.column = get<int>(f);
        c.text = getText(f);
        c.font = getText(f);
        c.size = float(get<int>(f)) / 4;
        int* fields[] = {&c.bold,    &c.horizontal, &c.vertical, &c.wrap, &c.shrink,
                         &c.stacked, &c.top,        &c.bottom,   &c.left, &c.right};
        for (int* v : fields)
            *v = get<int>(f);
        d.cells.push_back(std::move(c));
    }
    const auto merges = get<std::uint32_t>(f);
    for (std::uint32_t i = 0; i < merges; ++i) {
        office::CellRange m{};
        m.firstRow = get<int>(f);
        m.firstColumn = get<int>(f);
        m.lastRow = get<int>(f);
        m.lastColumn = get<int>(f);
        d.merges.push_back(m);
    }
    const int rows = get<int>(f);
    for (int r = 1; r <= rows; ++r)
        d.rowHeights.push_back({r, get<double>(f)});
    const int columns = get<int>(f);
    for (int c = 1; c <= columns; ++c)
        d.columnPixels.push_back({c, get<int>(f)});
    const auto breaks = get<std::uint32_t>(f);
    for (std::uint32_t i = 0; i < breaks; ++i)
        d.breaks.push_back(get<int>(f));
    std::fclose(f);
    return d;
}

uint8_t border(int style)
{
    return style == 1 ? LXW_BORDER_THIN : style == 2 ? LXW_BORDER_DOUBLE : LXW_BORDER_NONE;
}

int runDirect(const std::string& file)
{
    const Dump d = readDump(file);
    const double cpuStart = bench::cpuSeconds(); // processor time: the machine is shared
    const std::string path = outputPath("direct");
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    worksheet_set_paper(ws, 9);
    worksheet_set_margins(ws, 50.0 / 72, 50.0 / 72, 50.0 / 72, 41.0 / 72);
    for (const auto& [c, px] : d.columnPixels)
        worksheet_set_column_pixels(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), uint32_t(px), nullptr);
    for (const auto& [r, h] : d.rowHeights)
        if (h != 14.25)
            worksheet_set_row(ws, lxw_row_t(r - 1), h, nullptr);
    std::vector<lxw_row_t> breaks;
    for (int b : d.breaks)
        if (breaks.size() < 1023)
            breaks.push_back(lxw_row_t(b - 1));
    breaks.push_back(0);
    worksheet_set_h_pagebreaks(ws, breaks.data());

    std::map<std::string, lxw_format*> formats;
    auto formatOf = [&](const Cell& c) {
        char key[160];
        std::snprintf(key, sizeof key, "%s|%g|%d%d%d%d%d%d|%d%d%d%d", c.font.c_str(),
                      double(c.size), c.bold, c.horizontal, c.vertical, c.wrap, c.shrink, c.stacked,
                      c.top, c.bottom, c.left, c.right);
        auto [it, added] = formats.try_emplace(key, nullptr);
        if (added) {
            lxw_format* x = workbook_add_format(wb);
            format_set_font_name(x, c.font.empty() ? "宋体" : c.font.c_str());
            format_set_font_size(x, c.size > 0 ? c.size : 12);
            if (c.bold)
                format_set_bold(x);
            static const uint8_t h[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER,
                                        LXW_ALIGN_RIGHT};
            static const uint8_t v[] = {LXW_ALIGN_VERTICAL_BOTTOM, LXW_ALIGN_VERTICAL_TOP,
                                        LXW_ALIGN_VERTICAL_CENTER};
            if (c.horizontal)
                format_set_align(x, h[c.horizontal]);
            format_set_align(x, v[c.vertical]);
            if (c.wrap)
                format_set_text_wrap(x);
            if (c.shrink)
                format_set_shrink(x);
            if (c.stacked)
                format_set_rotation(x, 270);
            format_set_top(x, border(c.top));
            format_set_bottom(x, border(c.bottom));
            format_set_left(x, border(c.left));
            format_set_right(x, border(c.right));
            it->second = x;
        }
        return it->second;
    };

    std::map<std::pair<int, int>, const Cell*> cellAt;
    for (const Cell& c : d.cells)
        cellAt[{c.row, c.column}] = &c;
    for (const auto& m : d.merges) {
        const Cell* c = cellAt[{m.firstRow, m.firstColumn}];
        worksheet_merge_range(ws, lxw_row_t(m.firstRow - 1), lxw_col_t(m.firstColumn - 1),
                              lxw_row_t(m.lastRow - 1), lxw_col_t(m.lastColumn - 1),
                              c ? c->text.c_str() : "", c ? formatOf(*c) : nullptr);
    }
    // Every cell with its own format and borders, over the merges' blanks.
    for (const Cell& c : d.cells) {
        if (c.text.empty())
            worksheet_write_blank(ws, lxw_row_t(c.row - 1), lxw_col_t(c.column - 1), formatOf(c));
        else
            worksheet_write_string(ws, lxw_row_t(c.row - 1), lxw_col_t(c.column - 1),
                                   c.text.c_str(), formatOf(c));
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        return 1;
    std::printf("%.3f\n", (bench::cpuSeconds() - cpuStart));
    unlink(path.c_str());
    return 0;
}

// The fastest of kRounds runs, with its peak memory.
bench::Child best(const std::string& self, const std::vector<std::string>& args, double* seconds)
{
    std::vector<bench::Timed> fastest;
    bench::fastestRuns(self, {args}, kRounds, &fastest);
    *seconds = fastest[0].seconds;
    return fastest[0].run;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "setup")
        return setup();
    if (mode == "ours" && argc > 2)
        return runOurs(argv[2]);
    if (mode == "dump" && argc > 3)
        return runDump(argv[2], argv[3]);
    if (mode == "direct" && argc > 2)
        return runDirect(argv[2]);

    char home[] = "/tmp/bench-tables-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("ZONGPU_HOME", home, 1);
    const std::string exe = bench::selfPath();
    int failed = 0;
    if (!bench::runChild(exe, "setup").ok) {
        std::fprintf(stderr, "the genealogy could not be built\n");
        failed = 1;
    }
    std::printf("lineage tables: one volume of %d members in %d directories (processor seconds)\n",
                kMembers, kDirectories);
    for (const std::string kind : {"fivegen", "modern"}) {
        if (failed)
            break;
        const std::string dump = std::string(home) + "/" + kind + ".cells";
        if (!bench::runChild(exe, {"dump", kind, dump}).ok) {
            failed = 1;
            break;
        }
        double oursSeconds = 0, directSeconds = 0;
        const bench::Child ours = best(exe, {"ours", kind}, &oursSeconds);
        const bench::Child direct = best(exe, {"direct", dump}, &directSeconds);
        if (!ours.ok || !direct.ok) {
            std::fprintf(stderr, "a %s run failed\n", kind.c_str());
            failed = 1;
            break;
        }
        std::printf("%s vertical table:\n", kind == "fivegen" ? "five-generation" : "modern");
        std::printf("  libxlsxwriter direct        : %7.3f s  peak %7ld KiB\n", directSeconds,
                    direct.peakKb);
        std::printf("  database + layout + save    : %7.3f s  peak %7ld KiB\n", oursSeconds,
                    ours.peakKb);
        const double timeRatio = oursSeconds / directSeconds;
        const double memoryRatio = double(ours.peakKb) / double(direct.peakKb);
        std::printf(
            "  ratio processor time %.2f (goal <= 2: %s), ratio peak memory %.2f (goal <= 2: "
            "%s)\n",
            timeRatio, timeRatio <= 2 ? "met" : "NOT MET", memoryRatio,
            memoryRatio <= 2 ? "met" : "NOT MET");
    }
    std::filesystem::remove_all(home);
    return failed;
}
