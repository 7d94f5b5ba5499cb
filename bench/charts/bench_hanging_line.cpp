// The vertical hanging-line chart of a 10,000-member lineage volume (100
// directories), generated through the sheet helpers and saved, against
// libxlsxwriter playing back the program's own calls (the same cells,
// formats and merged areas, in the same mode); each run in a process of its
// own so that peak memory can be compared. Then the time to paint the first
// preview page.
#include "bench/BenchSupport.h"
#include "bench/SheetDump.h"
#include "charts/HangingLineChart.h"
#include "platform/db/Connection.h"
#include "platform/office/PagePainter.h"
#include "sheets/ExcelSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"
#include "support/GenealogyFixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// The options keep a pointer to conn, so conn must stay open as long as they are used; the
// directories are read from the volume here, when the options are built.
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

// The genealogy id is set first because databasePath is given it to find the file.
void openState(db::Connection& conn)
{
    store::programState().genealogyId = kId;
    store::programState().textMode = store::Simplified;
    conn.open(store::databasePath(kId).string());
}

// With a record path, the save's libxlsxwriter calls are recorded there
// for the bare run (such a run is not timed).
int runOurs(const char* record)
{
    db::Connection conn;
    openState(conn);
    const double cpuStart = bench::cpuSeconds(); // processor time: the machine is shared
    charts::exportHangingLineVertical(chartOptions(conn));
    // built covers only the chart model; total below also includes the save.
    const double built = (bench::cpuSeconds() - cpuStart);
    const std::string path = outputPath("ours");
    // A failed save returns 1 before any figure is printed.
    if (!bench::saveSessionRecorded(path, record))
        return 1;
    const double total = (bench::cpuSeconds() - cpuStart);
    // Prints total seconds, model seconds and page count; the parent skips the first with %*f and
    // reads the other two.
    std::printf("%.3f %.3f %d\n", total, built,
                office::PagePainter(*sheets::activeSheet()).pageCount());
    // The workbook is deleted after counting; only the figures are kept.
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
    // The clock starts after the chart is generated, so only building the painter and painting
    // page 0 are timed.
    const double cpuStart = bench::cpuSeconds(); // processor time: the machine is shared
    const office::PagePainter painter(sheet);
    QImage image(1754, 1240, QImage::Format_RGB32); // A4 landscape at 150 dpi
    // 5906 dots per metre is 150 / 0.0254, the same 150 dpi as the pixel size.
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
    // Each mode is this same program started again with a mode word; with none, main runs the
    // whole comparison as the parent.
    if (argc > 1 && std::strcmp(argv[1], "ours") == 0)
        return runOurs(argc > 2 ? argv[2] : nullptr);
    // direct needs the record path; without it the call falls through to the parent run.
    if (argc > 2 && std::strcmp(argv[1], "direct") == 0)
        return bench::runBareReplay(argv[2]);
    if (argc > 1 && std::strcmp(argv[1], "paint") == 0)
        return runPaint(argc, argv);
    // idle does nothing, so its peak memory is the baseline of an empty process.
    if (argc > 1 && std::strcmp(argv[1], "idle") == 0)
        return 0;

    // mkdtemp replaces the XXXXXX in place, so home holds the created folder's path.
    char home[] = "/tmp/zongpu-bench-charts-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    // Set before the fixture and the children, which inherit it, so all of them use this folder.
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
    const std::string record = std::string(home) + "/chart.calls";
    // The recording must come first: the direct replay reads its calls from record.
    if (!bench::runChild(exe, {"ours", record}).ok) {
        std::fprintf(stderr, "the recording run failed\n");
        return 1;
    }
    std::vector<bench::Timed> fastest;
    // The order of the modes fixes the indices used below: 0 direct, 1 ours, 2 paint.
    if (!bench::fastestRuns(exe, {{"direct", record}, {"ours"}, {"paint"}}, kRounds, &fastest))
        return 1;
    std::filesystem::remove_all(home);
    const bench::Child best[3] = {fastest[0].run, fastest[1].run, fastest[2].run};
    const double seconds[3] = {fastest[0].seconds, fastest[1].seconds, fastest[2].seconds};

    double built_ = 0;
    int pages = 0;
    bench::BareRun bare;
    // The seconds come from the fastest runs; only the model time and page count are read from the
    // output of the ours run.
    std::sscanf(best[1].output.c_str(), "%*f %lf %d", &built_, &pages);
    bench::readBareRun(best[0].output, &bare);
    std::printf("hanging-line chart, vertical: %d members in %d directories, %d pages\n", kMembers,
                kDirectories, pages);
    std::printf("  libxlsxwriter direct  : %7.3f s  peak %7ld KiB  (%s)\n", seconds[0],
                bare.peakKb, bench::describeBareRun(bare.book).c_str());
    std::printf("  generator + save      : %7.3f s  peak %7ld KiB  (model built in %.3f s)\n",
                seconds[1], best[1].peakKb, built_);
    std::printf("  process baseline      :            peak %7ld KiB\n", idle.peakKb);
    auto verdict = [](bool met) { return met ? "met" : "NOT MET"; };
    // For example 1.2 s against 0.5 s gives 2.4, which is NOT MET.
    const double timeRatio = seconds[1] / seconds[0];
    const double memoryRatio = double(best[1].peakKb) / double(bare.peakKb);
    std::printf("  ratio processor time %.2f (goal <= 2: %s), ratio peak memory %.2f (goal <= 2: "
                "%s)\n",
                timeRatio, verdict(timeRatio <= 2), memoryRatio, verdict(memoryRatio <= 2));
    std::printf("  first preview page painted in %.3f s processor (goal < 0.5 s: %s)\n", seconds[2],
                verdict(seconds[2] < 0.5));
    // Returns 0 whatever the verdicts; they are only printed.
    return 0;
}
