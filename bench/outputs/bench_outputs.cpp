// Every chart and table output of one lineage volume and every layout of one
// biography volume, at 1,000 and at 25,000 members (entries). Each output is
// built as its window builds it and saved, against the same cells written
// straight through libxlsxwriter (bench/SheetDump.h); at the larger size the
// first page of its preview is painted from the built workbook. Every run is
// a process of its own so that peak memory can be compared.
// Goals: at 25,000 every output within 1.5 times the bare library in time and
// in peak memory; the cost per member at 25,000 within 1.5 times the cost at
// 1,000 (linear growth); the first preview page under 0.5 s.
// ZONGPU_BENCH_OUTPUTS=melon-vine,modern-vertical measures only those;
// ZONGPU_BENCH_ROUNDS sets the runs of each (the fastest counts; by default
// three, one for a run of over five processor seconds).
#include "bench/BenchSupport.h"
#include "bench/BenchTexts.h"
#include "bench/SheetDump.h"
#include "biographies/BiographyExport.h"
#include "biographies/BiographySheet.h"
#include "charts/HangingLineChart.h"
#include "charts/MelonVineChart.h"
#include "charts/OutlineCharts.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/office/PagePainter.h"
#include "sheets/DirectoryWalk.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/PhotoFiles.h"
#include "store/ProgramState.h"
#include "support/GenealogyFixture.h"
#include "tables/FiveGenEngine.h"
#include "tables/FiveGenHorizontalSheet.h"
#include "tables/FiveGenVerticalSheet.h"
#include "tables/ModernCollection.h"
#include "tables/ModernSheets.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{

const std::string kId = "湖南长沙张氏宗谱百忍堂";
const std::string kLineage = "卷零一";
const std::string kBiographies = "卷零二";
const std::string kName = "张氏宗谱";
const std::string kHall = "百忍堂";
const std::string kFont = "华文中宋";
constexpr int kSizes[] = {1000, 25000};
constexpr int kPhotoEvery = 4; // every fourth biography entry prints its photo

using bench::Clock;
using bench::secondsSince;

struct Output {
    const char* kind;  // the run's argument
    const char* title; // as printed
};

const Output kOutputs[] = {
    {"hanging-vertical", "hanging-line chart, vertical"},
    {"hanging-horizontal", "hanging-line chart, horizontal"},
    {"full-vertical-line", "full vertical-line chart"},
    {"melon-vine", "melon-vine chart"},
    {"fivegen-vertical", "five-generation table, vertical"},
    {"fivegen-horizontal", "five-generation table, horizontal"},
    {"modern-vertical", "modern table, vertical"},
    {"modern-horizontal", "modern table, horizontal"},
    {"biography-rows", "biographies, row lines"},
    {"biography-range", "biographies, one range"},
    {"biography-vertical", "biographies, vertical"},
};

// One lineage volume of `size` members under one directory, and one
// biography volume of `size` entries with long texts and some photos.
int setup(int argc, char** argv, int size)
{
    QGuiApplication app(argc, argv); // the JPEG writer
    fixture::GenealogyOptions options;
    options.genealogyId = kId;
    options.members = size;
    options.directoriesPerVolume = 1;
    options.biographyVolumes = 1;
    options.entriesPerBiographyVolume = size;
    std::string error;
    if (!fixture::buildGenealogy(options, nullptr, &error)) {
        std::fprintf(stderr, "fixture: %s\n", error.c_str());
        return 1;
    }
    db::Connection conn;
    if (!conn.open(store::databasePath(kId).string()) || !conn.begin())
        return 1;
    const std::string photo = bench::photoBytes(30);
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select bh, mz from " + kBiographies))
        return 1;
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext()) {
        const int bh = int(rs.integer(0));
        const bool ok =
            bh % kPhotoEvery == 0
                ? conn.execute("update " + kBiographies + " set xc='1' where bh=?",
                               {db::Value(static_cast<long long>(bh))}) &&
                      store::writePhoto(kId, kBiographies, bh, rs.text(1), photo)
                : conn.execute("update " + kBiographies + " set js=? where bh=?",
                               {db::Value(bench::biography(bh)), db::Value(static_cast<long long>(bh))});
        if (!ok)
            return 1;
    }
    return conn.commit() ? 0 : 1;
}

charts::ChartOptions chartOptions(db::Connection& conn)
{
    charts::ChartOptions o;
    o.connection = &conn;
    o.outputVolume = kLineage;
    o.directories = sheets::directoryEntries(conn, kLineage);
    o.genealogyName = kName;
    o.hallName = kHall;
    o.fontName = kFont;
    return o;
}

tables::SheetTexts tableTexts()
{
    return {kFont, kName, kHall, kLineage, false};
}

std::optional<biographies::BiographyLayout> biographyLayout(const std::string& kind)
{
    using biographies::BiographyLayout;
    if (kind == "biography-rows")
        return BiographyLayout::Rows;
    if (kind == "biography-range")
        return BiographyLayout::Horizontal;
    if (kind == "biography-vertical")
        return BiographyLayout::Vertical;
    return std::nullopt;
}

// Builds the output into the session's workbook as its window does; tells
// whether the sheet is saved protected. False for an unknown kind.
bool build(const std::string& kind, bool* isProtected)
{
    store::programState().genealogyId = kId;
    store::programState().textMode = store::Simplified;
    db::Connection conn;
    if (!conn.open(store::databasePath(kId).string()))
        return false;
    std::optional<sheets::OutputFile> file;
    if (kind == "hanging-vertical")
        file = charts::exportHangingLineVertical(chartOptions(conn));
    else if (kind == "hanging-horizontal")
        file = charts::exportHangingLineHorizontal(chartOptions(conn));
    else if (kind == "full-vertical-line")
        file = charts::exportFullVerticalLineChart(chartOptions(conn));
    else if (kind == "melon-vine")
        file = charts::exportMelonVineChart(chartOptions(conn));
    if (file) {
        *isProtected = file->isProtected;
        return true;
    }

    tables::TableProgress progress;
    const auto roots = sheets::directoryEntries(conn, kLineage);
    if (kind == "fivegen-vertical" || kind == "fivegen-horizontal") {
        sheets::openFitToWidthSession();
        tables::FiveGenOptions options;
        options.volumeTable = kLineage;
        options.roots = roots;
        if (kind == "fivegen-vertical") {
            tables::FiveGenVerticalSheet sheet(tableTexts(), 16.5, options.order, progress);
            tables::layOutFiveGenerationTables(conn, options, sheet, progress);
        } else {
            sheets::setPageMargins(50, 50, 50, 41);
            tables::setFiveGenHorizontalColumnWidths();
            tables::FiveGenHorizontalSheet sheet(tableTexts(), options.order, progress);
            tables::layOutFiveGenerationTables(conn, options, sheet, progress);
        }
        *isProtected = false;
        return true;
    }
    if (kind == "modern-vertical" || kind == "modern-horizontal") {
        sheets::openFitToWidthSession();
        sheets::setPageMargins(50, 50, 50, 41);
        tables::ModernOptions options;
        options.volumeTable = kLineage;
        options.roots = roots;
        if (kind == "modern-vertical") {
            tables::setModernVerticalColumnWidths();
            tables::ModernVerticalSheet sheet(tableTexts(), progress);
            tables::runModernTables(conn, options, sheet, progress);
        } else {
            tables::setModernHorizontalColumnWidths();
            tables::ModernHorizontalSheet sheet(tableTexts(), progress);
            tables::runModernTables(conn, options, sheet, progress);
        }
        *isProtected = true;
        return true;
    }
    if (const auto layout = biographyLayout(kind)) {
        std::vector<biographies::BiographyEntry> entries;
        std::string description, error;
        if (!biographies::readBiographyVolume(conn, kBiographies, &entries, &description, &error))
            return false;
        const auto pages = biographies::buildBiographyPages(
            *layout, entries, false, [](const biographies::BiographyEntry& e) {
                return store::photoFileName(kId, kBiographies, e.bh, e.mz).string();
            });
        sheets::openFitToWidthSession();
        biographies::writeBiographySheet(
            *layout, pages, {kName, kHall, kBiographies, description, kFont, 16.5, false});
        *isProtected = true;
        return true;
    }
    return false;
}

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Builds and saves; prints the seconds and the peak memory so far; then, when
// asked, dumps the sheet for the direct writer.
int runOurs(int argc, char** argv, const std::string& kind, const std::string& dumpPath)
{
    QCoreApplication app(argc, argv); // the image readers
    const auto start = Clock::now();
    const double cpuStart = bench::cpuSeconds();
    bool isProtected = false;
    if (!build(kind, &isProtected))
        return 1;
    if (isProtected)
        sheets::protectSheet(store::sheetPassword());
    const std::string path = bench::xlsxPath(bench::tempFolder(), "ours");
    if (!bench::saveSessionWorkbook(path))
        return 1;
    const double seconds = secondsSince(start);
    const double cpu = bench::cpuSeconds() - cpuStart;
    unlink(path.c_str());
    std::printf("%.3f %.3f %ld\n", seconds, cpu, peakKb());
    std::fflush(stdout);
    if (dumpPath != "-" && !bench::dumpSheet(*sheets::activeSheet(), dumpPath))
        return 1;
    return 0;
}

int runDirect(const std::string& dumpPath)
{
    const auto start = Clock::now();
    const double cpuStart = bench::cpuSeconds();
    const std::string path = bench::xlsxPath(bench::tempFolder(), "direct");
    if (!bench::writeDumpDirect(dumpPath, path))
        return 1;
    std::printf("%.3f %.3f\n", secondsSince(start), bench::cpuSeconds() - cpuStart);
    unlink(path.c_str());
    return 0;
}

// The preview's first page: from the built workbook to the page painted
// through the page painter, as the preview paints a page.
int runPreview(int argc, char** argv, const std::string& kind)
{
    QGuiApplication app(argc, argv);
    // A running program has painted Chinese text before: the fonts are loaded.
    office::Sheet warm;
    office::FormatPatch font;
    font.fontName = warm.fontNameIndex(kFont);
    font.fontSize = 12;
    warm.writeCells(office::CellRange{}, "张氏宗谱", font, std::nullopt);
    office::renderPage(warm, 0, 96);
    bool isProtected = false;
    if (!build(kind, &isProtected))
        return 1;
    const auto start = Clock::now();
    const QImage page = office::renderPage(*sheets::activeSheet(), 0, 96);
    const double seconds = secondsSince(start);
    const int pages = office::PagePainter(*sheets::activeSheet()).pageCount();
    std::printf("%.3f %d\n", seconds, page.isNull() ? 0 : pages);
    return page.isNull() ? 1 : 0;
}

// Processor seconds of the fastest runs, with the wall-clock seconds of
// the same runs.
struct Measured {
    double seconds = 0, directSeconds = 0;
    double wall = 0, directWall = 0;
    long peakKb = 0, directPeakKb = 0;
    bool ok = false;
};

// Whether `kind` is measured: every output, or those listed (by their run
// arguments, comma separated) in ZONGPU_BENCH_OUTPUTS.
bool chosen(const char* kind)
{
    const char* only = std::getenv("ZONGPU_BENCH_OUTPUTS");
    if (!only || !*only)
        return true;
    std::string list = ",";
    list += only;
    list += ',';
    std::string item = ",";
    item += kind;
    item += ',';
    return list.find(item) != std::string::npos;
}

// Runs of each output: ZONGPU_BENCH_ROUNDS, or three, but one alone for an
// output whose first run takes longer than kLongRun (its noise is small).
constexpr double kLongRun = 5.0; // processor seconds
int rounds(double firstSeconds)
{
    if (const char* r = std::getenv("ZONGPU_BENCH_ROUNDS"))
        return std::max(1, std::atoi(r));
    return firstSeconds > kLongRun ? 1 : 3;
}

Measured measure(const std::string& exe, const std::string& kind, const std::string& dump)
{
    Measured m;
    m.seconds = m.directSeconds = 1e9;
    for (int round = 0; round < rounds(m.seconds < 1e9 ? m.seconds : 0); ++round) {
        const bench::Child ours = bench::runChild(exe, {"ours", kind, round == 0 ? dump : "-"});
        double wall = 0, seconds = 0;
        long peak = 0;
        if (!ours.ok ||
            std::sscanf(ours.output.c_str(), "%lf %lf %ld", &wall, &seconds, &peak) != 3)
            return m;
        if (seconds < m.seconds) {
            m.seconds = seconds;
            m.wall = wall;
            m.peakKb = peak;
        }
        const bench::Child direct = bench::runChild(exe, {"direct", dump});
        if (!direct.ok || std::sscanf(direct.output.c_str(), "%lf %lf", &wall, &seconds) != 2)
            return m;
        if (seconds < m.directSeconds) {
            m.directSeconds = seconds;
            m.directWall = wall;
            m.directPeakKb = direct.peakKb;
        }
    }
    m.ok = true;
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "setup" && argc > 2)
        return setup(argc, argv, std::atoi(argv[2]));
    if (mode == "ours" && argc > 3)
        return runOurs(argc, argv, argv[2], argv[3]);
    if (mode == "direct" && argc > 2)
        return runDirect(argv[2]);
    if (mode == "preview" && argc > 2)
        return runPreview(argc, argv, argv[2]);
    if (mode == "idle")
        return 0;

    const std::string exe = bench::selfPath();
    const long baselineKb = bench::runChild(exe, "idle").peakKb;
    constexpr int kCount = int(std::size(kOutputs));
    Measured results[2][kCount];
    int failed = 0;
    std::printf("outputs of one lineage volume (one directory) and one biography volume (every "
                "%s entry with a photo); ratios against libxlsxwriter writing the same cells\n",
                "fourth");
    std::printf("process baseline: peak %ld KiB\n", baselineKb);
    for (int s = 0; s < 2 && !failed; ++s) {
        const int size = kSizes[s];
        char home[] = "/tmp/bench-outputs-XXXXXX";
        if (!mkdtemp(home))
            return 1;
        setenv("ZONGPU_HOME", home, 1);
        if (!bench::runChild(exe, {"setup", std::to_string(size)}).ok) {
            std::fprintf(stderr, "the genealogy of %d members could not be built\n", size);
            failed = 1;
            break;
        }
        std::printf("\n%d members / entries                 cpu s  direct s  ratio   peak KiB  "
                    "direct KiB  ratio   us/member  KiB/member  (wall s, direct)\n",
                    size);
        for (int k = 0; k < kCount; ++k) {
            if (!chosen(kOutputs[k].kind))
                continue;
            const std::string dump = std::string(home) + "/" + kOutputs[k].kind + ".cells";
            Measured& m = results[s][k] = measure(exe, kOutputs[k].kind, dump);
            std::remove(dump.c_str());
            if (!m.ok) {
                std::fprintf(stderr, "a run of %s failed\n", kOutputs[k].kind);
                failed = 1;
                break;
            }
            std::printf(
                "  %-34s %7.3f  %7.3f  %5.2f  %9ld  %9ld  %5.2f  %9.1f  %9.2f   (%.3f, %.3f)\n",
                kOutputs[k].title, m.seconds, m.directSeconds, m.seconds / m.directSeconds,
                m.peakKb, m.directPeakKb, double(m.peakKb) / double(m.directPeakKb),
                1e6 * m.seconds / size, double(m.peakKb - baselineKb) / size, m.wall, m.directWall);
            std::fflush(stdout);
        }
        if (!failed && s == 1) {
            std::printf("\npreview at %d: first page painted from the built workbook "
                        "(goal < 0.5 s)\n",
                        size);
            for (const Output& o : kOutputs) {
                if (!chosen(o.kind))
                    continue;
                const bench::Child run = bench::runChild(exe, {"preview", o.kind});
                double seconds = 0;
                int pages = 0;
                if (!run.ok || std::sscanf(run.output.c_str(), "%lf %d", &seconds, &pages) != 2) {
                    std::fprintf(stderr, "the preview of %s failed\n", o.kind);
                    failed = 1;
                    break;
                }
                std::printf("  %-34s %7.3f s  of %d pages%s\n", o.title, seconds, pages,
                            seconds < 0.5 ? "" : "  GOAL NOT MET");
                std::fflush(stdout);
            }
        }
        std::filesystem::remove_all(home);
    }
    if (failed)
        return failed;

    std::printf("\nat %d: processor time and peak memory against the bare library (goal <= 1.5 "
                "each); processor time per member at %d against %d (goal <= 1.5: linear)\n",
                kSizes[1], kSizes[1], kSizes[0]);
    for (int k = 0; k < kCount; ++k) {
        if (!chosen(kOutputs[k].kind))
            continue;
        const Measured& small = results[0][k];
        const Measured& large = results[1][k];
        const double timeRatio = large.seconds / large.directSeconds;
        const double memoryRatio = double(large.peakKb) / double(large.directPeakKb);
        const double growth =
            (large.seconds / kSizes[1]) / std::max(small.seconds / kSizes[0], 1e-9);
        std::printf("  %-34s time %5.2f%s  memory %5.2f%s  growth %5.2f%s\n", kOutputs[k].title,
                    timeRatio, timeRatio <= 1.5 ? "   " : " ! ", memoryRatio,
                    memoryRatio <= 1.5 ? "   " : " ! ", growth, growth <= 1.5 ? "" : " !");
    }
    std::printf("  (! marks a goal not met)\n");
    return 0;
}
