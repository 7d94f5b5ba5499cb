// The vertical hanging-line chart of a 10,000-member lineage volume (100
// directories), generated through the sheet helpers and saved, against the
// same cells and formats written straight through libxlsxwriter from the
// same walk and placing; each run in a process of its own so that peak
// memory can be compared. Then the time to paint the first preview page.
#include "bench/BenchSupport.h"
#include "charts/HangingLineChart.h"
#include "charts/LeafSlots.h"
#include "platform/db/Connection.h"
#include "platform/office/PagePainter.h"
#include "platform/office/XlsxWriter.h"
#include "sheets/ExcelSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"
#include "support/GenealogyFixture.h"

#include <xlsxwriter.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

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
constexpr int kDirectories = 100;
constexpr int kRounds = 3;
const std::string kId = "湖南长沙张氏宗谱百忍堂";
const std::string kVolume = "卷零一";

std::string outputPath(const char* name)
{
    return bench::xlsxPath(std::getenv("ZONGPU_HOME"), name);
}

charts::ChartOptions chartOptions(db::Connection& conn)
{
    charts::ChartOptions o;
    o.connection = &conn;
    o.outputVolume = kVolume;
    o.directories = sheets::directoryEntries(conn, kVolume);
    o.genealogyName = "张氏宗谱";
    o.hallName = "百忍堂";
    o.fontName = "华文中宋";
    return o;
}

void openState(db::Connection& conn)
{
    store::programState().genealogyId = kId;
    store::programState().textMode = store::Simplified;
    conn.open(store::databasePath(kId).string());
}

int runOurs()
{
    db::Connection conn;
    openState(conn);
    const double cpuStart = bench::cpuSeconds(); // processor time: the machine is shared
    charts::exportHangingLineVertical(chartOptions(conn));
    const double built = (bench::cpuSeconds() - cpuStart);
    const std::string path = outputPath("ours");
    if (!bench::saveSessionWorkbook(path))
        return 1;
    const double total = (bench::cpuSeconds() - cpuStart);
    std::printf("%.3f %.3f %d\n", total, built,
                office::PagePainter(*sheets::activeSheet()).pageCount());
    unlink(path.c_str());
    return 0;
}

// The same page written cell by cell with libxlsxwriter formats.
class DirectWriter
{
  public:
    explicit DirectWriter(const std::string& path)
        : m_book(workbook_new(path.c_str())), m_sheet(workbook_add_worksheet(m_book, nullptr))
    {
        worksheet_set_landscape(m_sheet);
        worksheet_set_paper(m_sheet, 9);
        worksheet_set_margins(m_sheet, 50 / 72.0, 45 / 72.0, 60 / 72.0, 50 / 72.0);
        worksheet_set_column_pixels(m_sheet, 0, 0, 5, nullptr);
        worksheet_set_column_pixels(m_sheet, 1, 1, 26, nullptr);
        worksheet_set_column_pixels(m_sheet, 2, 137, 7, nullptr);
    }

    bool close() { return workbook_close(m_book) == LXW_NO_ERROR; }

    void page(int number, const charts::ChartTree& tree,
              const std::vector<charts::PageMember>& members, int firstGeneration)
    {
        const int r0 = 19 * (number - 1);
        static const double heights[] = {6,  30, 6,  60, 18, 40, 18, 18, 40, 18,
                                         18, 40, 18, 18, 40, 18, 18, 40, 6};
        for (int i = 0; i < 19; ++i)
            worksheet_set_row(m_sheet, lxw_row_t(r0 + i), heights[i], nullptr);
        if (number > 1)
            m_breaks.push_back(lxw_row_t(r0));
        box(r0 + 4, 2, r0 + 4, 2, "关系", 14, false, true);
        for (int k = 1; k <= 5; ++k)
            box(r0 + 3 * k + 2, 2, r0 + 3 * k + 3, 2,
                std::to_string(firstGeneration + k - 1) + "世", 13, false, true);
        charts::LeafSlotState slots(0);
        slots.startPage();
        for (const charts::PageMember& m : members) {
            if (m.arriving) {
                slots.openLevel(m.level + 1);
                continue;
            }
            const charts::LeafSlot at = charts::placeLeafSlots(slots, m.level, m.childCount);
            const int n = r0 + 6 + 3 * (m.level - 1);
            if (at.bar)
                for (int c = at.firstChild + 1; c <= at.lastChild; ++c)
                    m_edges[{n + 2, c}] |= kTop;
            box(n, at.slot, n, at.slot + 1, tree.nodes[m.node].row.mz, 11, false, true);
            if (m.level == 1)
                box(r0 + 4, at.slot, r0 + 4, at.slot + 1, tree.nodes[m.node].row.fz, 11, false,
                    true);
            m_edges[{n - 1, at.slot}] |= kRight;
            if (m.childCount > 0)
                m_edges[{n + 1, at.slot}] |= kRight;
        }
        const std::string no = std::to_string(number);
        box(r0 + 2, 2, r0 + 2, 18, "张氏宗谱", 20, true, false);
        box(r0 + 2, 19, r0 + 2, 33, kVolume, 14, true, false);
        box(r0 + 2, 34, r0 + 2, 106, "长房", 14, true, false);
        box(r0 + 2, 107, r0 + 2, 117, "第" + no + "页", 14, true, false);
        box(r0 + 2, 118, r0 + 2, 137, "百忍堂", 20, true, false);
        for (int c = 1; c <= 138; ++c) {
            m_edges[{r0 + 1, c}] |= kFrameTop;
            m_edges[{r0 + 19, c}] |= kFrameBottom;
        }
        for (int r = r0 + 1; r <= r0 + 19; ++r) {
            m_edges[{r, 1}] |= kFrameLeft;
            m_edges[{r, 138}] |= kFrameRight;
        }
        flushEdges();
    }

    void finishBreaks()
    {
        m_breaks.push_back(0);
        worksheet_set_h_pagebreaks(m_sheet, m_breaks.data());
    }

  private:
    enum : int {
        kTop = 1,
        kRight = 2,
        kFrameTop = 4,
        kFrameBottom = 8,
        kFrameLeft = 16,
        kFrameRight = 32
    };

    lxw_format* boxFormat(double size, bool bold, bool vertical)
    {
        const int key = int(size) * 4 + bold * 2 + vertical;
        lxw_format*& f = m_boxes[key];
        if (!f) {
            f = workbook_add_format(m_book);
            format_set_font_name(f, "华文中宋");
            format_set_font_size(f, size);
            if (bold)
                format_set_bold(f);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            format_set_border(f, LXW_BORDER_THIN);
            format_set_border_color(f, 0xFF0000);
            format_set_shrink(f);
            if (vertical)
                format_set_rotation(f, 270);
            else
                format_set_text_wrap(f);
        }
        return f;
    }

    void box(int r1, int c1, int r2, int c2, const std::string& value, double size, bool bold,
             bool vertical)
    {
        lxw_format* f = boxFormat(size, bold, vertical);
        if (r1 == r2 && c1 == c2)
            worksheet_write_string(m_sheet, lxw_row_t(r1 - 1), lxw_col_t(c1 - 1), value.c_str(), f);
        else
            worksheet_merge_range(m_sheet, lxw_row_t(r1 - 1), lxw_col_t(c1 - 1), lxw_row_t(r2 - 1),
                                  lxw_col_t(c2 - 1), value.c_str(), f);
    }

    lxw_format* edgeFormat(int edges)
    {
        lxw_format*& f = m_edgeFormats[edges];
        if (!f) {
            f = workbook_add_format(m_book);
            if (edges & kTop)
                format_set_top(f, LXW_BORDER_THIN);
            if (edges & kRight)
                format_set_right(f, LXW_BORDER_THIN);
            if (edges & kFrameTop)
                format_set_top(f, LXW_BORDER_DOUBLE);
            if (edges & kFrameBottom)
                format_set_bottom(f, LXW_BORDER_DOUBLE);
            if (edges & kFrameLeft)
                format_set_left(f, LXW_BORDER_DOUBLE);
            if (edges & kFrameRight)
                format_set_right(f, LXW_BORDER_DOUBLE);
        }
        return f;
    }

    void flushEdges()
    {
        for (const auto& [cell, edges] : m_edges)
            worksheet_write_blank(m_sheet, lxw_row_t(cell.first - 1), lxw_col_t(cell.second - 1),
                                  edgeFormat(edges));
        m_edges.clear();
    }

    lxw_workbook* m_book;
    lxw_worksheet* m_sheet;
    std::map<int, lxw_format*> m_boxes;
    std::map<int, lxw_format*> m_edgeFormats;
    std::map<std::pair<int, int>, int> m_edges;
    std::vector<lxw_row_t> m_breaks;
};

int runDirect()
{
    db::Connection conn;
    openState(conn);
    const double cpuStart = bench::cpuSeconds(); // processor time: the machine is shared
    const std::string path = outputPath("direct");
    DirectWriter writer(path);
    int page = 0;
    for (const sheets::DirectoryEntry& d : sheets::directoryEntries(conn, kVolume)) {
        const charts::ChartTree tree = charts::readChartTree(conn, kVolume, d.bh);
        for (const auto& members : charts::splitChartPages(tree, charts::kLeavesPerPage))
            writer.page(++page, tree, members, tree.firstGeneration.value_or(1));
    }
    writer.finishBreaks();
    if (!writer.close())
        return 1;
    std::printf("%.3f %d\n", (bench::cpuSeconds() - cpuStart), page);
    unlink(path.c_str());
    return 0;
}

int runPaint(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    db::Connection conn;
    openState(conn);
    charts::exportHangingLineVertical(chartOptions(conn));
    const office::Sheet& sheet = *sheets::activeSheet();
    const double cpuStart = bench::cpuSeconds(); // processor time: the machine is shared
    const office::PagePainter painter(sheet);
    QImage image(1754, 1240, QImage::Format_RGB32); // A4 landscape at 150 dpi
    image.setDotsPerMeterX(5906);
    image.setDotsPerMeterY(5906);
    image.fill(Qt::white);
    QPainter p(&image);
    office::beginPointPainting(p);
    painter.paintPage(p, 0);
    p.end();
    std::printf("%.3f %d\n", (bench::cpuSeconds() - cpuStart), painter.pageCount());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "ours") == 0)
        return runOurs();
    if (argc > 1 && std::strcmp(argv[1], "direct") == 0)
        return runDirect();
    if (argc > 1 && std::strcmp(argv[1], "paint") == 0)
        return runPaint(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "idle") == 0)
        return 0;

    char home[] = "/tmp/zongpu-bench-charts-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("ZONGPU_HOME", home, 1);
    fixture::GenealogyOptions options;
    options.genealogyId = kId;
    options.members = kMembers;
    options.directoriesPerVolume = kDirectories;
    fixture::GenealogyFixture built;
    std::string error;
    if (!fixture::buildGenealogy(options, &built, &error)) {
        std::fprintf(stderr, "fixture: %s\n", error.c_str());
        return 1;
    }

    const std::string exe = bench::selfPath();
    const bench::Child idle = bench::runChild(exe, "idle");
    std::vector<bench::Timed> fastest;
    if (!bench::fastestRuns(exe, {{"direct"}, {"ours"}, {"paint"}}, kRounds, &fastest))
        return 1;
    std::filesystem::remove_all(home);
    const bench::Child best[3] = {fastest[0].run, fastest[1].run, fastest[2].run};
    const double seconds[3] = {fastest[0].seconds, fastest[1].seconds, fastest[2].seconds};

    double built_ = 0;
    int pages = 0, directPages = 0;
    std::sscanf(best[1].output.c_str(), "%*f %lf %d", &built_, &pages);
    std::sscanf(best[0].output.c_str(), "%*f %d", &directPages);
    std::printf(
        "hanging-line chart, vertical: %d members in %d directories, %d pages (direct %d)\n",
        kMembers, kDirectories, pages, directPages);
    std::printf("  libxlsxwriter direct  : %7.3f s  peak %7ld KiB\n", seconds[0], best[0].peakKb);
    std::printf("  generator + save      : %7.3f s  peak %7ld KiB  (model built in %.3f s)\n",
                seconds[1], best[1].peakKb, built_);
    std::printf("  process baseline      :            peak %7ld KiB\n", idle.peakKb);
    auto verdict = [](bool met) { return met ? "met" : "NOT MET"; };
    const double timeRatio = seconds[1] / seconds[0];
    const double memoryRatio = double(best[1].peakKb) / double(best[0].peakKb);
    std::printf("  ratio processor time %.2f (goal <= 2: %s), ratio peak memory %.2f (goal <= 2: "
                "%s)\n",
                timeRatio, verdict(timeRatio <= 2), memoryRatio, verdict(memoryRatio <= 2));
    std::printf("  first preview page painted in %.3f s processor (goal < 0.5 s: %s)\n", seconds[2],
                verdict(seconds[2] < 0.5));
    return 0;
}
