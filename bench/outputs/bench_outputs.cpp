// Every chart and table output of one lineage volume and every layout of one
// biography volume, at 1,000 and at 25,000 members (entries). Each output is
// built as its window builds it and saved, against the bare library writing
// exactly the same workbook (the program's libxlsxwriter calls recorded and
// played back, bench/SheetDump.h); at the larger size the first page of its
// preview is painted from the built workbook. At 25,000 the vertical
// hanging-line chart and the three biography layouts are also run through
// their real windows as a user runs them (offscreen): the window shown and
// painted, its button clicked, the preview shown with its first page
// painted, the closing boxes answered by script. Every run is a process of
// its own so that peak memory can be compared; times are processor seconds
// (the machine is shared).
// A run shorter than a second repeats its output inside the process until
// it has taken a second, and gives the time of one. The program and the
// bare library take turns, the one and then the other first, and each goal
// is judged on the ratios of those pairs: their median and, as its spread,
// the middle half of them. A goal is met when the whole spread is within
// it, not met when the whole spread is beyond it, and otherwise too noisy
// to judge.
// Goals at 25,000: every output within 1.5 times the bare library in
// processor time and in peak memory (a biography's memory: at most 400 MB);
// the cost per member at 25,000 within 1.5 times the cost at 1,000 (linear
// growth); the first preview page under 0.5 s. Through the window: within
// 1.5 times the bare library in time, the hanging-line chart in memory too;
// each biography layout at most 400 MB at its peak and within 50 MB of the
// idle program once the window has closed.
// ZONGPU_BENCH_OUTPUTS=melon-vine,modern-vertical measures only those;
// ZONGPU_BENCH_ROUNDS sets the pairs of runs of each (by default five).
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
#include "platform/ui/PreviewLayout.h"
#include "platform/ui/PrintPreviewDialog.h"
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
#include <QScreen>

#include <algorithm>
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
using bench::peakKb;
using bench::residentKb;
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
        std::vector<biographies::BiographyEntry>().swap(entries); // as the window does
        sheets::openFitToWidthSession();
        biographies::writeBiographySheet(
            *layout, pages, {kName, kHall, kBiographies, description, kFont, 16.5, false});
        *isProtected = true;
        return true;
    }
    return false;
}

// Context switches and page faults of this process so far.
void switchesAndFaults(long* switches, long* faults)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    *switches = usage.ru_nvcsw + usage.ru_nivcsw;
    *faults = usage.ru_minflt + usage.ru_majflt;
}

// A run of the program that takes less than this repeats its work inside
// the process; the bare library then plays as many times, so that both
// sides pay the first run's costs (a fresh heap) alike.
constexpr double kMinRunSeconds = 1.5; // processor

// How often a side runs: "1.5", until the runs have taken that many
// processor seconds (at least once); "x3", exactly three times.
struct Repeat {
    double minSeconds = 0;
    int runs = 0;
    bool again(int done, double cpu) const { return runs > 0 ? done < runs : cpu < minSeconds; }
};
Repeat repeatOf(const std::string& arg)
{
    if (!arg.empty() && arg[0] == 'x')
        return {0, std::max(1, std::atoi(arg.c_str() + 1))};
    return {std::atof(arg.c_str()), 0};
}

// Builds and saves, as often as `repeat` says; prints the wall and processor seconds
// of one run, the peak memory after the first and the number of runs. With
// a record path ("-" for none), the save's libxlsxwriter calls are recorded
// there for the bare writer (such a run is not timed, and runs once).
int runOurs(int argc, char** argv, const std::string& kind, const std::string& recordPath,
            const Repeat& repeat)
{
    QCoreApplication app(argc, argv); // the image readers
    const bool recording = recordPath != "-";
    double wall = 0, cpu = 0;
    long peak = 0;
    int runs = 0;
    do {
        const auto start = Clock::now();
        const double cpuStart = bench::cpuSeconds();
        bool isProtected = false;
        if (!build(kind, &isProtected))
            return 1;
        if (isProtected)
            sheets::protectSheet(store::sheetPassword());
        const std::string path = bench::xlsxPath(bench::tempFolder(), "ours");
        if (!bench::saveSessionRecorded(path, recording ? recordPath.c_str() : nullptr))
            return 1;
        wall += secondsSince(start);
        cpu += bench::cpuSeconds() - cpuStart;
        if (runs++ == 0)
            peak = peakKb();
        unlink(path.c_str());
        sheets::releaseWorkbook();
    } while (!recording && repeat.again(runs, cpu));
    std::printf("%.4f %.4f %ld %d\n", wall / runs, cpu / runs, peak, runs);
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

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
  public:
    explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Processes events until `counter` has seen a paint (or a second has passed).
bool waitForPaint(const PaintCounter& counter)
{
    const auto start = Clock::now();
    while (counter.paints == 0 && secondsSince(start) < 1.0)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return counter.paints > 0;
}

// The boxes answered by script, the preview shown as the program shows it,
// at the size it takes on the screen, until its first page is painted.
class ShownPreview : public ui::ScriptedDialogService
{
  public:
    int previews = 0;
    int painted = 0;

    void printPreview(const QString& title, const ui::PreviewDocument& document) override
    {
        ++previews;
        ui::PrintPreviewDialog preview(document, title, QApplication::activeWindow());
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            preview.resize(ui::previewWindowSize(screen->availableGeometry().size()));
        PaintCounter pages(preview.view()->viewport());
        preview.show();
        if (waitForPaint(pages))
            ++painted;
        preview.close();
    }
};

// The output through its real window: opened as the program opens it and
// shown, its button clicked, the workbook built and saved, the preview
// shown and its first page painted, the window closed; as often as
// `repeat` says.
// Prints the wall and processor seconds of one run from the window's
// opening to its closing, the peak memory and the resident memory of the
// program before the window first opened and after it first closed, the
// context switches and page faults of one run, and the number of runs. With
// a record path, the save is recorded for the bare writer (such a run is not
// timed, and runs once).
int runWindow(int argc, char** argv, const std::string& kind, const std::string& recordPath,
              const Repeat& repeat)
{
    const auto run = windowOf(kind);
    if (!run)
        return 1;
    QApplication app(argc, argv);
    charts::registerChartWindows();
    biographies::registerBiographyWindows();
    store::programState().genealogyId = kId;
    store::programState().textMode = store::Simplified;
    ShownPreview dialogs;
    int result = -1;
    bool shown = false;
    dialogs.onDialog([&](QDialog* d) {
        auto* pressed = d->findChild<QPushButton*>(run->button);
        if (!pressed || !pressed->isEnabled())
            return int(QDialog::Rejected);
        PaintCounter window(d);
        d->show();
        shown = waitForPaint(window);
        pressed->click();
        result = d->result();
        d->hide();
        return result;
    });
    // A running program has painted Chinese text before: the fonts are loaded.
    QImage warm(64, 64, QImage::Format_RGB32);
    {
        QPainter painter(&warm);
        painter.setFont(QFont(QString::fromStdString(kFont)));
        painter.drawText(4, 32, QStringLiteral("张氏宗谱"));
    }
    QApplication::processEvents();
    const bool recording = recordPath != "-";
    const long idleKb = residentKb();
    long peak = 0, afterKb = 0, switches = 0, faults = 0;
    double wall = 0, cpu = 0;
    int runs = 0;
    do {
        if (recording && !bench::startRecording(recordPath))
            return 1;
        result = -1;
        shown = false;
        const int previews = dialogs.previews, painted = dialogs.painted;
        long switchesBefore = 0, faultsBefore = 0;
        switchesAndFaults(&switchesBefore, &faultsBefore);
        const auto start = Clock::now();
        const double cpuStart = bench::cpuSeconds();
        if (!ui::loadWindow(run->window))
            return 1;
        QApplication::processEvents();
        wall += secondsSince(start);
        cpu += bench::cpuSeconds() - cpuStart;
        long switchesAfter = 0, faultsAfter = 0;
        switchesAndFaults(&switchesAfter, &faultsAfter);
        switches += switchesAfter - switchesBefore;
        faults += faultsAfter - faultsBefore;
        if (recording && !bench::stopRecording())
            return 1;
        if (runs++ == 0) {
            peak = peakKb();
            afterKb = residentKb();
        }
        const std::string saved = (store::genealogyFolder(kId) / run->file).string();
        const bool written = std::filesystem::exists(saved);
        std::filesystem::remove(saved);
        if (result != int(QDialog::Accepted) || !written || !shown ||
            dialogs.previews != previews + 1 || dialogs.painted != painted + 1) {
            std::fprintf(stderr, "the window did not write, show and preview %s\n", saved.c_str());
            return 1;
        }
        dialogs.clear();
    } while (!recording && repeat.again(runs, cpu));
    std::printf("%.4f %.4f %ld %ld %ld %ld %ld %d\n", wall / runs, cpu / runs, peak, idleKb,
                afterKb, switches / runs, faults / runs, runs);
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

// The pairs of runs of one output: the program's and the bare library's.
struct Measured {
    std::vector<double> seconds, directSeconds; // processor, one run
    std::vector<double> wall, directWall;
    std::vector<long> peakKb, directPeakKb;
    int runs = 0, directRuns = 0;  // repeats inside a process, the last pair
    long idleKb = 0, afterKb = 0;  // through the window: before it opened, after it closed
    long switches = 0, faults = 0; // through the window, one run (the last)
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

// `mode`: "ours" (the bench's own path) or "window". A first run records
// the program's calls; then the program and the bare library take turns,
// each first in every other pair.
Measured measure(const std::string& exe, const std::string& mode, const std::string& kind,
                 const std::string& record)
{
    Measured m;
    if (!bench::runChild(exe, {mode, kind, record, "0"}).ok) {
        std::fprintf(stderr, "the recording run of %s (%s) failed\n", kind.c_str(), mode.c_str());
        return m;
    }
    // The program's first run sets how often both sides run.
    std::string repeat = std::to_string(kMinRunSeconds);
    const int n = bench::judgedRuns(); // pairs
    for (int round = 0; round < n; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0)) {
                const bench::Child ours = bench::runChild(exe, {mode, kind, "-", repeat});
                double wall = 0, seconds = 0;
                long peak = 0;
                int runs = 0;
                bool read = false;
                if (mode == "window")
                    read = std::sscanf(ours.output.c_str(), "%lf %lf %ld %ld %ld %ld %ld %d", &wall,
                                       &seconds, &peak, &m.idleKb, &m.afterKb, &m.switches,
                                       &m.faults, &runs) == 8;
                else
                    read = std::sscanf(ours.output.c_str(), "%lf %lf %ld %d", &wall, &seconds,
                                       &peak, &runs) == 4;
                if (!ours.ok || !read)
                    return m;
                m.seconds.push_back(seconds);
                m.wall.push_back(wall);
                m.peakKb.push_back(peak);
                m.runs = runs;
                repeat = std::string(1, 'x').append(std::to_string(runs));
            } else {
                const bench::Child direct = bench::runChild(exe, {"direct", record, repeat});
                bench::BareRun bare;
                if (!direct.ok || !bench::readBareRun(direct.output, &bare))
                    return m;
                m.book = bare.book;
                m.directSeconds.push_back(bare.seconds);
                m.directWall.push_back(bare.wall);
                m.directPeakKb.push_back(bare.peakKb);
                m.directRuns = bare.runs;
            }
        }
    }
    m.ok = true;
    return m;
}

using bench::Spread;
using bench::spreadOf;

template <typename A, typename B>
std::vector<double> ratios(const std::vector<A>& a, const std::vector<B>& b)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        r.push_back(double(a[i]) / std::max(double(b[i]), 1e-9));
    return r;
}

template <typename T> double medianOf(const std::vector<T>& v)
{
    std::vector<double> d(v.begin(), v.end());
    return d.empty() ? 0 : bench::quantile(d, 0.5);
}

bool isBiography(const char* kind)
{
    return biographyLayout(kind).has_value();
}

// A biography volume's peak memory at 25,000 entries.
constexpr int kBiographyPeakMb = 400;

// A goal's verdict on a spread of figures that should stay at most `goal`,
// counting those not met and those too noisy to judge.
int g_notMet = 0;
int g_noisy = 0;
const char* verdict(const Spread& s, double goal)
{
    const char* v = bench::verdictOf(s, goal);
    if (s.low > goal)
        ++g_notMet;
    else if (s.high > goal)
        ++g_noisy;
    return v;
}
const char* verdict(bool met)
{
    if (!met)
        ++g_notMet;
    return met ? "met" : "NOT MET";
}

std::string shown(const Spread& s, const char* format = "%.2f")
{
    return bench::shownSpread(s, format);
}

// "time 1.23 [1.18-1.29] (<= 1.5) met"
std::string judged(const char* what, const Spread& s, double goal, const char* format = "%.2f",
                   const char* unit = "")
{
    char limit[32];
    std::snprintf(limit, sizeof limit, format, goal);
    return std::string(what) + " " + shown(s, format) + unit + " (<= " + limit + unit + ") " +
           verdict(s, goal);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "setup" && argc > 2)
        return setup(argc, argv, std::atoi(argv[2]));
    if (mode == "ours" && argc > 4)
        return runOurs(argc, argv, argv[2], argv[3], repeatOf(argv[4]));
    if (mode == "window" && argc > 4)
        return runWindow(argc, argv, argv[2], argv[3], repeatOf(argv[4]));
    if (mode == "direct" && argc > 3) {
        const Repeat repeat = repeatOf(argv[3]);
        return bench::runBareReplay(argv[2], repeat.minSeconds, repeat.runs);
    }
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
                "mode; the record loaded before its clock starts); times in processor seconds "
                "of one run, the program's run repeated inside its process until it has taken "
                "%.1f s and the bare library's as many times (xN: the runs of one process); the "
                "program and the bare library take "
                "turns, and each figure is the median of the pairs with the middle half of them "
                "in brackets\n",
                "fourth", kMinRunSeconds);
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
        std::printf("\n%d members / entries, the bench's path (built as the window builds, "
                    "saved)\n"
                    "                                     cpu s  bare s  ratio [middle half]   "
                    "peak KiB   bare KiB  ratio  us/member  KiB/member  cells written  merged  "
                    "pictures  worksheets  mode      runs      (wall s, bare)\n",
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
            const double seconds = medianOf(m.seconds);
            const long peak = long(medianOf(m.peakKb));
            const long directPeak = long(medianOf(m.directPeakKb));
            std::printf("  %-34s %6.3f  %6.3f  %-19s  %9ld  %9ld  %5.2f  %9.1f  %9.2f  %13zu  "
                        "%6zu  %8zu  %10zu  %-8s  x%d/x%-4d  (%.3f, %.3f)\n",
                        kOutputs[k].title, seconds, medianOf(m.directSeconds),
                        shown(spreadOf(ratios(m.seconds, m.directSeconds))).c_str(), peak,
                        directPeak, double(peak) / double(directPeak), 1e6 * seconds / size,
                        double(peak - baselineKb) / size, m.book.cells, m.book.merges,
                        m.book.pictures, m.book.worksheets,
                        m.book.constantMemory ? "constant" : "memory", m.runs, m.directRuns,
                        medianOf(m.wall), medianOf(m.directWall));
            std::fflush(stdout);
        }
        if (!failed && s == 1) {
            std::printf(
                "\nat %d, through the real window (opened and shown, its button clicked, built, "
                "saved, the preview shown and its first page painted, closed), against the "
                "bare library playing back the window's own calls\n"
                "                                     cpu s  bare s  ratio [middle half]   "
                "peak KiB   bare KiB  ratio   idle KiB  after close KiB  switches  faults  "
                "cells written  worksheets  mode      runs\n",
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
                const long peak = long(medianOf(m.peakKb));
                const long directPeak = long(medianOf(m.directPeakKb));
                std::printf("  %-34s %6.3f  %6.3f  %-19s  %9ld  %9ld  %5.2f  %9ld  %15ld  %8ld  "
                            "%6ld  %13zu  %10zu  %-8s  x%d/x%d\n",
                            kOutputs[k].title, medianOf(m.seconds), medianOf(m.directSeconds),
                            shown(spreadOf(ratios(m.seconds, m.directSeconds))).c_str(), peak,
                            directPeak, double(peak) / double(directPeak), m.idleKb, m.afterKb,
                            m.switches, m.faults, m.book.cells, m.book.worksheets,
                            m.book.constantMemory ? "constant" : "memory", m.runs, m.directRuns);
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
                "(goal <= 1.5), peak memory against it (goal <= 1.5; biographies, whose preview "
                "needs the whole sheet: at most %d MB, the ratio for reference), processor time "
                "per member at %d against %d (goal <= 1.5: linear); median [middle half] of the "
                "pairs\n",
                kSizes[1], kBiographyPeakMb, kSizes[1], kSizes[0]);
    for (int k = 0; k < kCount; ++k) {
        if (!chosen(kOutputs[k].kind))
            continue;
        const Measured& small = results[0][k];
        const Measured& large = results[1][k];
        const Spread time = spreadOf(ratios(large.seconds, large.directSeconds));
        std::vector<double> growth;
        for (std::size_t i = 0; i < std::min(small.seconds.size(), large.seconds.size()); ++i)
            growth.push_back((large.seconds[i] / kSizes[1]) /
                             std::max(small.seconds[i] / kSizes[0], 1e-12));
        const std::string timeText = judged("time", time, 1.5);
        const std::string growthText = judged("growth", spreadOf(growth), 1.5);
        if (isBiography(kOutputs[k].kind)) {
            std::vector<double> peakMb;
            for (long kb : large.peakKb)
                peakMb.push_back(double(kb) / 1024);
            const Spread memory = spreadOf(ratios(large.peakKb, large.directPeakKb));
            std::printf("  %-34s %-52s  %s (%.2f of bare)  %s\n", kOutputs[k].title,
                        timeText.c_str(),
                        judged("peak", spreadOf(peakMb), kBiographyPeakMb, "%.0f", " MB").c_str(),
                        memory.median, growthText.c_str());
            continue;
        }
        std::printf(
            "  %-34s %-52s  %-54s  %s\n", kOutputs[k].title, timeText.c_str(),
            judged("memory", spreadOf(ratios(large.peakKb, large.directPeakKb)), 1.5).c_str(),
            growthText.c_str());
    }
    std::printf("\ngoals at %d through the window (shown and painted): processor time against "
                "the bare library (goal <= 1.5), the chart's peak memory against it (goal <= "
                "1.5), a biography's peak (at most %d MB) and what it leaves after close (at most "
                "50 MB over idle)\n",
                kSizes[1], kBiographyPeakMb);
    for (int k = 0; k < kCount; ++k) {
        const Measured& m = windows[k];
        if (!chosen(kOutputs[k].kind) || !m.ok)
            continue;
        const std::string timeText =
            judged("time", spreadOf(ratios(m.seconds, m.directSeconds)), 1.5);
        if (!isBiography(kOutputs[k].kind)) {
            std::printf("  %-34s %-52s  %s\n", kOutputs[k].title, timeText.c_str(),
                        judged("memory", spreadOf(ratios(m.peakKb, m.directPeakKb)), 1.5).c_str());
            continue;
        }
        std::vector<double> peakMb;
        for (long kb : m.peakKb)
            peakMb.push_back(double(kb) / 1024);
        const double leftMb = double(m.afterKb - m.idleKb) / 1024;
        std::printf("  %-34s %-52s  %s (bare %.0f MB)  after close %+.0f MB over idle (<= 50 "
                    "MB) %s\n",
                    kOutputs[k].title, timeText.c_str(),
                    judged("peak", spreadOf(peakMb), kBiographyPeakMb, "%.0f", " MB").c_str(),
                    medianOf(m.directPeakKb) / 1024, leftMb, verdict(leftMb <= 50));
    }
    std::printf("  goals not met: %d; too noisy to judge: %d\n", g_notMet, g_noisy);
    return 0;
}
