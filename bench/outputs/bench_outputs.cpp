// Every chart and table output of one lineage volume and every layout of one
// biography volume, at 1,000 and at 25,000 members (entries). Each output is
// built as its window builds it and saved, against the bare library writing
// exactly the same workbook (the program's libxlsxwriter calls recorded and
// played back, bench/SheetDump.h); at the larger size the first page of its
// preview is painted from the built workbook. At 25,000 the vertical
// hanging-line chart and the three biography layouts are also run through
// their real windows (offscreen, the dialogs answered by script), as a user
// runs them. Every run is a process of its own so that peak memory can be
// compared; times are processor seconds (the machine is shared).
// Goals at 25,000: every output within 1.5 times the bare library in
// processor time and in peak memory, biographies within 1.0 times in time;
// the cost per member at 25,000 within 1.5 times the cost at 1,000 (linear
// growth); the first preview page under 0.5 s. Through the window: the
// hanging-line chart within 1.5 times the bare library in time and memory;
// each biography layout within 1.0 times in time, at most 400 MB at its peak
// and within 50 MB of the idle program once the window has closed.
// ZONGPU_BENCH_OUTPUTS=melon-vine,modern-vertical measures only those;
// ZONGPU_BENCH_ROUNDS sets the runs of each (the fastest counts; by default
// three, one for a run of over five processor seconds).
#include "bench/BenchSupport.h"
#include "bench/BenchTexts.h"
#include "bench/SheetDump.h"
#include "biographies/BiographyExport.h"
#include "biographies/BiographyRegistration.h"
#include "biographies/BiographySheet.h"
#include "charts/ChartRegistration.h"
#include "charts/HangingLineChart.h"
#include "charts/MelonVineChart.h"
#include "charts/OutlineCharts.h"
#include "editor/WindowNames.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/office/PagePainter.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/WindowRegistry.h"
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

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>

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
    // What the windows show in their name and hall boxes.
    if (!store::saveStartSettings("湖南长沙", kName, kHall))
        return 1;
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
        const bool ok = bh % kPhotoEvery == 0
                            ? conn.execute("update " + kBiographies + " set xc='1' where bh=?",
                                           {db::Value(static_cast<long long>(bh))}) &&
                                  store::writePhoto(kId, kBiographies, bh, rs.text(1), photo)
                            : conn.execute("update " + kBiographies + " set js=? where bh=?",
                                           {db::Value(bench::biography(bh)),
                                            db::Value(static_cast<long long>(bh))});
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

long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Builds and saves; prints the wall and processor seconds and the peak
// memory. With a record path ("-" for none), the save's libxlsxwriter calls
// are recorded there for the bare writer (such a run is not timed).
int runOurs(int argc, char** argv, const std::string& kind, const std::string& recordPath)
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
    if (!bench::saveSessionRecorded(path, recordPath != "-" ? recordPath.c_str() : nullptr))
        return 1;
    const double seconds = secondsSince(start);
    const double cpu = bench::cpuSeconds() - cpuStart;
    unlink(path.c_str());
    std::printf("%.3f %.3f %ld\n", seconds, cpu, peakKb());
    return 0;
}

struct WindowRun {
    QString window;   // as registered
    QString button;   // that writes the workbook
    const char* file; // saved in the genealogy's folder
};

std::optional<WindowRun> windowOf(const std::string& kind)
{
    if (kind == "hanging-vertical")
        return WindowRun{editor::names::hangingLineVerticalWindow(),
                         QStringLiteral("查询按钮_世系_世系图"), "世系图竖/卷零一世系图竖.xlsx"};
    if (kind == "biography-rows")
        return WindowRun{editor::names::biographyRowsWindow(), QStringLiteral("按钮_传记到EXCEL"),
                         "传记横排/卷零二行横排.xlsx"};
    if (kind == "biography-range")
        return WindowRun{editor::names::biographyHorizontalWindow(),
                         QStringLiteral("按钮_传记横排"), "传记横排/卷零二.xlsx"};
    if (kind == "biography-vertical")
        return WindowRun{editor::names::biographyVerticalWindow(),
                         QStringLiteral("按钮_传记到EXCEL"), "传记竖排/卷零二.xlsx"};
    return std::nullopt;
}

// The output through its real window: opened as the program opens it, its
// button clicked, the workbook built, saved and shown in the preview, the
// window closed. Prints the wall and processor seconds from the window's
// opening to its closing, the peak memory, and the resident memory of the
// program before the window opened and after it closed. With a record
// path, the save is recorded for the bare writer (such a run is not timed).
int runWindow(int argc, char** argv, const std::string& kind, const std::string& recordPath)
{
    const auto run = windowOf(kind);
    if (!run)
        return 1;
    QApplication app(argc, argv);
    charts::registerChartWindows();
    biographies::registerBiographyWindows();
    store::programState().genealogyId = kId;
    store::programState().textMode = store::Simplified;
    ui::ScriptedDialogService dialogs;
    int result = -1;
    dialogs.onDialog([&](QDialog* d) {
        auto* pressed = d->findChild<QPushButton*>(run->button);
        if (!pressed || !pressed->isEnabled())
            return int(QDialog::Rejected);
        pressed->click();
        return result = d->result();
    });
    // A running program has painted Chinese text before: the fonts are loaded.
    QImage warm(64, 64, QImage::Format_RGB32);
    {
        QPainter painter(&warm);
        painter.setFont(QFont(QString::fromStdString(kFont)));
        painter.drawText(4, 32, QStringLiteral("张氏宗谱"));
    }
    QApplication::processEvents();
    const long idleKb = residentKb();
    if (recordPath != "-" && !bench::startRecording(recordPath))
        return 1;
    const auto start = Clock::now();
    const double cpuStart = bench::cpuSeconds();
    if (!ui::loadWindow(run->window))
        return 1;
    QApplication::processEvents();
    const double seconds = secondsSince(start);
    const double cpu = bench::cpuSeconds() - cpuStart;
    if (recordPath != "-" && !bench::stopRecording())
        return 1;
    const long afterKb = residentKb();
    const std::string saved = (store::genealogyFolder(kId) / run->file).string();
    const bool written = std::filesystem::exists(saved);
    std::filesystem::remove(saved);
    if (result != int(QDialog::Accepted) || !written) {
        std::fprintf(stderr, "the window did not write %s\n", saved.c_str());
        return 1;
    }
    std::printf("%.3f %.3f %ld %ld %ld\n", seconds, cpu, peakKb(), idleKb, afterKb);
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
// the same runs; what the bare run wrote.
struct Measured {
    double seconds = 0, directSeconds = 0;
    double wall = 0, directWall = 0;
    long peakKb = 0, directPeakKb = 0;
    long idleKb = 0, afterKb = 0; // through the window: before it opened, after it closed
    bench::RecordedWorkbook book;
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

// Runs of each output: ZONGPU_BENCH_ROUNDS, or three; nine for an output
// under kShortRun, whose figures a busy moment of the machine would swamp.
constexpr double kShortRun = 0.5; // processor seconds
int rounds(double firstSeconds)
{
    if (const char* r = std::getenv("ZONGPU_BENCH_ROUNDS"))
        return std::max(1, std::atoi(r));
    return firstSeconds < kShortRun ? 9 : 3;
}

// `mode`: "ours" (the bench's own path) or "window". A first run records
// the program's calls; then the program and the bare library take turns.
Measured measure(const std::string& exe, const std::string& mode, const std::string& kind,
                 const std::string& record)
{
    Measured m;
    m.seconds = m.directSeconds = 1e9;
    if (!bench::runChild(exe, {mode, kind, record}).ok) {
        std::fprintf(stderr, "the recording run of %s (%s) failed\n", kind.c_str(), mode.c_str());
        return m;
    }
    for (int round = 0; round < rounds(m.seconds < 1e9 ? m.seconds : 0); ++round) {
        const bench::Child ours = bench::runChild(exe, {mode, kind, "-"});
        double wall = 0, seconds = 0;
        long peak = 0, idle = 0, after = 0;
        const int fields = mode == "window" ? 5 : 3;
        if (!ours.ok || std::sscanf(ours.output.c_str(), "%lf %lf %ld %ld %ld", &wall, &seconds,
                                    &peak, &idle, &after) != fields)
            return m;
        if (seconds < m.seconds) {
            m.seconds = seconds;
            m.wall = wall;
            m.peakKb = peak;
            m.idleKb = idle;
            m.afterKb = after;
        }
        const bench::Child direct = bench::runChild(exe, {"direct", record});
        bench::BareRun bare;
        if (!direct.ok || !bench::readBareRun(direct.output, &bare))
            return m;
        m.book = bare.book;
        if (bare.seconds < m.directSeconds) {
            m.directSeconds = bare.seconds;
            m.directWall = bare.wall;
            m.directPeakKb = direct.peakKb;
        }
    }
    m.ok = true;
    return m;
}

bool isBiography(const char* kind)
{
    return biographyLayout(kind).has_value();
}

// A biography volume's peak memory at 25,000 entries.
constexpr int kBiographyPeakMb = 400;

// A goal's verdict, counting those not met.
int g_notMet = 0;
const char* verdict(bool met)
{
    if (!met)
        ++g_notMet;
    return met ? "met" : "NOT MET";
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "setup" && argc > 2)
        return setup(argc, argv, std::atoi(argv[2]));
    if (mode == "ours" && argc > 3)
        return runOurs(argc, argv, argv[2], argv[3]);
    if (mode == "window" && argc > 3)
        return runWindow(argc, argv, argv[2], argv[3]);
    if (mode == "direct" && argc > 2)
        return bench::runBareReplay(argv[2]);
    if (mode == "preview" && argc > 2)
        return runPreview(argc, argv, argv[2]);
    if (mode == "idle")
        return 0;

    const std::string exe = bench::selfPath();
    const long baselineKb = bench::runChild(exe, "idle").peakKb;
    constexpr int kCount = int(std::size(kOutputs));
    Measured results[2][kCount];
    Measured windows[kCount];
    int failed = 0;
    std::printf("outputs of one lineage volume (one directory) and one biography volume (every "
                "%s entry with a photo); ratios against libxlsxwriter playing back the program's "
                "own calls (the same cells, merged areas, pictures and worksheets, in the same "
                "mode); times in processor seconds\n",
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
        std::printf(
            "\n%d members / entries, the bench's path (built as the window builds, saved)\n"
            "                                     cpu s  bare s  ratio   peak KiB   bare KiB"
            "  ratio  us/member  KiB/member  cells written  merged  pictures  worksheets"
            "  mode      (wall s, bare)\n",
            size);
        for (int k = 0; k < kCount; ++k) {
            if (!chosen(kOutputs[k].kind))
                continue;
            const std::string record = std::string(home) + "/" + kOutputs[k].kind + ".calls";
            Measured& m = results[s][k] = measure(exe, "ours", kOutputs[k].kind, record);
            std::remove(record.c_str());
            if (!m.ok) {
                std::fprintf(stderr, "a run of %s failed\n", kOutputs[k].kind);
                failed = 1;
                break;
            }
            std::printf("  %-34s %6.3f  %6.3f  %5.2f  %9ld  %9ld  %5.2f  %9.1f  %9.2f  %13zu  "
                        "%6zu  %8zu  %10zu  %-8s  (%.3f, %.3f)\n",
                        kOutputs[k].title, m.seconds, m.directSeconds, m.seconds / m.directSeconds,
                        m.peakKb, m.directPeakKb, double(m.peakKb) / double(m.directPeakKb),
                        1e6 * m.seconds / size, double(m.peakKb - baselineKb) / size, m.book.cells,
                        m.book.merges, m.book.pictures, m.book.worksheets,
                        m.book.constantMemory ? "constant" : "memory", m.wall, m.directWall);
            std::fflush(stdout);
        }
        if (!failed && s == 1) {
            std::printf(
                "\nat %d, through the real window (opened, its button clicked, built, "
                "saved, previewed, closed), against the bare library playing back the "
                "window's own calls\n"
                "                                     cpu s  bare s  ratio   peak KiB   bare KiB"
                "  ratio   idle KiB  after close KiB  cells written  worksheets  mode\n",
                size);
            for (int k = 0; k < kCount; ++k) {
                if (!chosen(kOutputs[k].kind) || !windowOf(kOutputs[k].kind))
                    continue;
                const std::string record =
                    std::string(home) + "/" + kOutputs[k].kind + ".window.calls";
                Measured& m = windows[k] = measure(exe, "window", kOutputs[k].kind, record);
                std::remove(record.c_str());
                if (!m.ok) {
                    std::fprintf(stderr, "a window run of %s failed\n", kOutputs[k].kind);
                    failed = 1;
                    break;
                }
                std::printf("  %-34s %6.3f  %6.3f  %5.2f  %9ld  %9ld  %5.2f  %9ld  %15ld  %13zu  "
                            "%10zu  %s\n",
                            kOutputs[k].title, m.seconds, m.directSeconds,
                            m.seconds / m.directSeconds, m.peakKb, m.directPeakKb,
                            double(m.peakKb) / double(m.directPeakKb), m.idleKb, m.afterKb,
                            m.book.cells, m.book.worksheets,
                            m.book.constantMemory ? "constant" : "memory");
                std::fflush(stdout);
            }
        }
        if (!failed && s == 1) {
            std::printf("\npreview at %d: first page painted from the built workbook\n", size);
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
                std::printf("  %-34s %7.3f s (wall) of %d pages   goal < 0.5 s: %s\n", o.title,
                            seconds, pages, verdict(seconds < 0.5));
                std::fflush(stdout);
            }
        }
        std::filesystem::remove_all(home);
    }
    if (failed)
        return failed;

    std::printf("\ngoals at %d, the bench's path: processor time against the bare library "
                "(goal <= 1.5, biographies <= 1.0), peak memory against it (goal <= 1.5; "
                "biographies, whose preview needs the whole sheet: at most %d MB, the ratio "
                "for reference), processor time per member at %d against %d (goal <= 1.5: "
                "linear)\n",
                kSizes[1], kBiographyPeakMb, kSizes[1], kSizes[0]);
    for (int k = 0; k < kCount; ++k) {
        if (!chosen(kOutputs[k].kind))
            continue;
        const Measured& small = results[0][k];
        const Measured& large = results[1][k];
        const double timeGoal = isBiography(kOutputs[k].kind) ? 1.0 : 1.5;
        const double timeRatio = large.seconds / large.directSeconds;
        const double memoryRatio = double(large.peakKb) / double(large.directPeakKb);
        const double growth =
            (large.seconds / kSizes[1]) / std::max(small.seconds / kSizes[0], 1e-9);
        if (isBiography(kOutputs[k].kind)) {
            const double peakMb = double(large.peakKb) / 1024;
            std::printf("  %-34s time %5.2f (<= %.1f) %-7s  peak %6.0f MB (<= %d MB; %.2f of "
                        "bare) %-7s  growth %5.2f (<= 1.5) %s\n",
                        kOutputs[k].title, timeRatio, timeGoal, verdict(timeRatio <= timeGoal),
                        peakMb, kBiographyPeakMb, memoryRatio, verdict(peakMb <= kBiographyPeakMb),
                        growth, verdict(growth <= 1.5));
            continue;
        }
        std::printf("  %-34s time %5.2f (<= %.1f) %-7s  memory %5.2f (<= 1.5) %-7s  growth %5.2f "
                    "(<= 1.5) %s\n",
                    kOutputs[k].title, timeRatio, timeGoal, verdict(timeRatio <= timeGoal),
                    memoryRatio, verdict(memoryRatio <= 1.5), growth, verdict(growth <= 1.5));
    }
    std::printf("\ngoals at %d through the window\n", kSizes[1]);
    for (int k = 0; k < kCount; ++k) {
        const Measured& m = windows[k];
        if (!chosen(kOutputs[k].kind) || !m.ok)
            continue;
        const double timeRatio = m.seconds / m.directSeconds;
        if (!isBiography(kOutputs[k].kind)) {
            const double memoryRatio = double(m.peakKb) / double(m.directPeakKb);
            std::printf("  %-34s time %5.2f (<= 1.5) %-7s  memory %5.2f (<= 1.5) %s\n",
                        kOutputs[k].title, timeRatio, verdict(timeRatio <= 1.5), memoryRatio,
                        verdict(memoryRatio <= 1.5));
            continue;
        }
        const double peakMb = double(m.peakKb) / 1024;
        const double leftMb = double(m.afterKb - m.idleKb) / 1024;
        std::printf("  %-34s time %5.2f (<= 1.0) %-7s  peak %6.0f MB (<= %d MB; bare %.0f MB) "
                    "%-7s  after close %+6.0f MB over idle (<= 50 MB) %s\n",
                    kOutputs[k].title, timeRatio, verdict(timeRatio <= 1.0), peakMb,
                    kBiographyPeakMb, double(m.directPeakKb) / 1024,
                    verdict(peakMb <= kBiographyPeakMb), leftMb, verdict(leftMb <= 50));
    }
    std::printf("  goals not met: %d\n", g_notMet);
    return 0;
}
