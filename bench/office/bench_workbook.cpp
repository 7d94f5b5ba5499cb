// Writes a sheet of 200,000 formatted cells (values, fonts, borders, a merge
// every ten rows) through the sheet helpers and saves it, against
// libxlsxwriter playing back the program's own calls (the same cells, formats
// and merged areas, in the same mode), each in a process of its own so that
// peak memory can be compared; then times painting the first page of the sheet and
// all of them. Last, paints registers of 25 and 400 pages with a photo on
// each page: the time per page should not grow with the page count.
#include "bench/BenchSupport.h"
#include "bench/SheetDump.h"
#include "platform/office/PagePainter.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kRows = 10000;
constexpr int kColumns = 20;
constexpr int kMergeEvery = 10;
constexpr int kMergeWidth = 4;
constexpr int kRounds = 5;

using bench::utf8;

// About 1,000 distinct two-character names, and the row number in column A.
std::string valueOf(int row, int column)
{
    if (column == 1)
        return std::to_string(row);
    const int i = (row * 31 + column * 17) % 1000;
    return utf8(0x4E00 + char32_t(i * 7 % 20000)) + utf8(0x4E00 + char32_t(i * 13 % 20000));
}

const char* fontOf(int column)
{
    return column % 2 ? "华文中宋" : "楷体";
}

double sizeOf(int row)
{
    return row % 2 ? 12 : 16;
}

std::string outputPath(const char* name)
{
    return bench::xlsxPath(bench::tempFolder(), name);
}

void buildThroughHelpers()
{
    sheets::openExcelSession();
    for (int c = 1; c <= kColumns; ++c)
        sheets::setColumnWidth(sheets::toColumnLetters(c) + "1", 6 + c % 3);
    for (int r = 1; r <= kRows; ++r) {
        int c = 1;
        if (r % kMergeEvery == 0) {
            const std::string range = sheets::toColumnLetters(1) + std::to_string(r) + ":" +
                                      sheets::toColumnLetters(kMergeWidth) + std::to_string(r);
            sheets::writeRange({.range = range,
                                .merge = 1,
                                .value = valueOf(r, 1),
                                .fontName = fontOf(1),
                                .fontSize = sizeOf(r),
                                .bold = 1,
                                .horizontalAlignment = -4108,
                                .verticalAlignment = -4108,
                                .lineStyle = 1});
            c = kMergeWidth + 1;
        }
        for (; c <= kColumns; ++c) {
            const std::string cell = sheets::toColumnLetters(c) + std::to_string(r);
            sheets::writeRange({.range = cell,
                                .value = valueOf(r, c),
                                .fontName = fontOf(c),
                                .fontSize = sizeOf(r),
                                .horizontalAlignment = -4108,
                                .verticalAlignment = -4108,
                                .lineStyle = 1});
        }
    }
}

// With a record path, the save's libxlsxwriter calls are recorded there
// for the bare run (such a run is not timed).
int runOurs(const char* record)
{
    const double cpuStart = bench::cpuSeconds(); // processor time: the machine is shared
    buildThroughHelpers();
    const double built = (bench::cpuSeconds() - cpuStart);
    const std::string path = outputPath("ours");
    if (!bench::saveSessionRecorded(path, record))
        return 1;
    const double total = (bench::cpuSeconds() - cpuStart);
    std::printf("%.3f %.3f %zu\n", total, built, sheets::activeSheet()->memoryBytes() / 1024);
    unlink(path.c_str());
    return 0;
}

int runPaint(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    buildThroughHelpers();
    const office::Sheet& sheet = *sheets::activeSheet();
    const double cpuStart = bench::cpuSeconds(); // processor time: the machine is shared
    const office::PagePainter painter(sheet);
    QImage image(1240, 1754, QImage::Format_RGB32); // A4 at 150 dpi
    image.setDotsPerMeterX(5906);
    image.setDotsPerMeterY(5906);
    image.fill(Qt::white);
    QPainter p(&image);
    office::beginPointPainting(p);
    painter.paintPage(p, 0);
    p.end();
    const double first = (bench::cpuSeconds() - cpuStart);
    for (int i = 1; i < painter.pageCount(); ++i) {
        image.fill(Qt::white);
        QPainter page(&image);
        office::beginPointPainting(page);
        painter.paintPage(page, i);
    }
    std::printf("%.3f %d %.3f\n", first, painter.pageCount(), (bench::cpuSeconds() - cpuStart));
    return 0;
}

constexpr int kRowsPerPhotoPage = 30;

// A register of `pages` pages of 30 rows of 22.5 pt, each page with a framed grid,
// names and a 300 x 400 photo, every page after a manual break.
void buildPhotoRegister(office::Sheet& sheet, int pages, const std::string& photo)
{
    sheet.setColumnWidth(1, 6, 12);
    sheet.setRowHeight(1, pages * kRowsPerPhotoPage, 22.5);
    for (int page = 0; page < pages; ++page) {
        const int first = page * kRowsPerPhotoPage + 1;
        const int last = first + kRowsPerPhotoPage - 1;
        if (page > 0)
            sheet.pageSetup().rowBreaks.insert(first);
        for (int row = first; row <= last; ++row)
            sheet.setValue({row, 3, row, 6}, valueOf(row % 8 + 1, 3)); // glyphs met on page 1
        sheet.setAllLines({first, 1, last, 6}, office::LineStyle::Thin);
        sheet.setOutline({first, 1, last, 6}, office::LineStyle::Double);
        sheet.insertPicture(photo, 10, sheet.rowTop(first) + 10, 120, 160);
    }
}

int runPhotoPages(int argc, char** argv, int pages)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    QImage picture(300, 400, QImage::Format_RGB32);
    picture.fill(QColor(120, 90, 60));
    picture.save(photo, "JPEG");
    office::Sheet sheet;
    buildPhotoRegister(sheet, pages, photo.toStdString());
    QImage image(1240, 1754, QImage::Format_RGB32);
    image.setDotsPerMeterX(5906);
    image.setDotsPerMeterY(5906);
    {
        QPainter warmUp(&image); // loads the fonts before the clock starts
        office::beginPointPainting(warmUp);
        office::PagePainter(sheet).paintPage(warmUp, 0);
    }
    const double cpuStart = bench::cpuSeconds(); // processor time: the machine is shared
    const office::PagePainter painter(sheet);
    for (int i = 0; i < painter.pageCount(); ++i) {
        image.fill(Qt::white);
        QPainter page(&image);
        office::beginPointPainting(page);
        painter.paintPage(page, i);
    }
    std::printf("%.3f %d\n", (bench::cpuSeconds() - cpuStart), painter.pageCount());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "ours") == 0)
        return runOurs(argc > 2 ? argv[2] : nullptr);
    if (argc > 2 && std::strcmp(argv[1], "direct") == 0)
        return bench::runBareReplay(argv[2]);
    if (argc > 1 && std::strcmp(argv[1], "paint") == 0)
        return runPaint(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "photos25") == 0)
        return runPhotoPages(argc, argv, 25);
    if (argc > 1 && std::strcmp(argv[1], "photos400") == 0)
        return runPhotoPages(argc, argv, 400);
    if (argc > 1 && std::strcmp(argv[1], "idle") == 0)
        return 0;

    const std::string exe = bench::selfPath();
    // Each run several times, alternating; the fastest run of each counts.
    const bench::Child idle = bench::runChild(exe, "idle");
    QTemporaryDir folder;
    const std::string record = folder.filePath(QStringLiteral("workbook.calls")).toStdString();
    if (!folder.isValid() || !bench::runChild(exe, {"ours", record}).ok) {
        std::fprintf(stderr, "the recording run failed\n");
        return 1;
    }
    std::vector<bench::Timed> fastest;
    if (!bench::fastestRuns(exe, {{"direct", record}, {"ours"}, {"paint"}}, kRounds, &fastest))
        return 1;
    const bench::Child& direct = fastest[0].run;
    const bench::Child& ours = fastest[1].run;
    const bench::Child& paint = fastest[2].run;
    if (!direct.ok || !ours.ok || !paint.ok) {
        std::fprintf(stderr, "a benchmark run failed\n");
        return 1;
    }
    double oursSeconds = 0, buildSeconds = 0, paintSeconds = 0,
           allPagesSeconds = 0;
    long modelKb = 0;
    int pages = 0;
    bench::BareRun bare;
    bench::readBareRun(direct.output, &bare);
    const double directSeconds = bare.seconds;
    std::sscanf(ours.output.c_str(), "%lf %lf %ld", &oursSeconds, &buildSeconds, &modelKb);
    std::sscanf(paint.output.c_str(), "%lf %d %lf", &paintSeconds, &pages, &allPagesSeconds);
    std::printf("workbook: %d cells (%d rows x %d columns, a merge every %d rows)\n",
                kRows * kColumns, kRows, kColumns, kMergeEvery);
    auto verdict = [](bool met) { return met ? "met" : "NOT MET"; };
    std::printf("  (times in processor seconds)\n");
    std::printf("  libxlsxwriter direct : %7.3f s  peak %7ld KiB  (%s)\n", directSeconds,
                bare.peakKb, bench::describeBareRun(bare.book).c_str());
    std::printf("  helpers + model+save : %7.3f s  peak %7ld KiB  (model built in %.3f s, "
                "model %ld KiB)\n",
                oursSeconds, ours.peakKb, buildSeconds, modelKb);
    std::printf("  process baseline     :            peak %7ld KiB\n", idle.peakKb);
    const double timeRatio = oursSeconds / directSeconds;
    const double memoryRatio = double(ours.peakKb) / double(bare.peakKb);
    std::printf("  ratio time %.2f (goal <= 1.5: %s), ratio peak memory %.2f (goal <= 2: %s), "
                "above baseline %.2f\n",
                timeRatio, verdict(timeRatio <= 1.5), memoryRatio, verdict(memoryRatio <= 2),
                double(ours.peakKb - idle.peakKb) / double(bare.peakKb - idle.peakKb));
    std::printf(
        "  first preview page painted in %.3f s (goal < 0.5 s: %s); all %d pages in %.3f s\n",
        paintSeconds, verdict(paintSeconds < 0.5), pages, allPagesSeconds);

    // Registers with a photo on every page; the fastest of three runs counts.
    const char* photoModes[2] = {"photos25", "photos400"};
    std::vector<bench::Timed> photos;
    if (!bench::fastestRuns(exe, {{photoModes[0]}, {photoModes[1]}}, 3, &photos))
        return 1;
    double photoSeconds[2] = {1e9, 1e9};
    int photoPages[2] = {0, 0};
    for (int m = 0; m < 2; ++m)
        if (std::sscanf(photos[m].run.output.c_str(), "%lf %d", &photoSeconds[m], &photoPages[m]) !=
            2) {
            std::fprintf(stderr, "the %s run failed\n", photoModes[m]);
            return 1;
        }
    const double perPage25 = photoSeconds[0] / photoPages[0];
    const double perPage400 = photoSeconds[1] / photoPages[1];
    std::printf("  pages with photos    : %d pages in %.3f s (%.2f ms a page), %d pages in %.3f s "
                "(%.2f ms a page)\n",
                photoPages[0], photoSeconds[0], perPage25 * 1000, photoPages[1], photoSeconds[1],
                perPage400 * 1000);
    std::printf(
        "  time a page, 400 against 25 pages: %.2f (goal <= 1.5, painting stays linear: %s)\n",
        perPage400 / perPage25, verdict(perPage400 / perPage25 <= 1.5));
    return 0;
}
