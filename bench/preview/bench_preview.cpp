// The print preview of long outputs: how soon the first page shows once the
// workbook is built, and what painting every page costs (printing, PDF).
// A five-generation vertical table of 10,000 members is painted with a short
// volume description, one of 8,000 characters and one at its input limit
// (32,767 characters, printed on every page), and biography volumes of
// 25,000 entries (row-line and vertical) are opened in the preview. Runs on
// the offscreen platform. Goals: the first page under 0.5 s (wall time, as
// the user waits for it) whatever the description's length; the processor
// time a page with the longest description within 1.5 times that with the
// short one. The three tables are painted in turn, several rounds, and the
// ratio is judged on the rounds: their median and the middle half of them.
#include "bench/BenchSupport.h"
#include "biographies/BiographyExport.h"
#include "biographies/BiographySheet.h"
#include "platform/db/Connection.h"
#include "platform/office/SheetPrinting.h"
#include "sheets/DirectoryWalk.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/PhotoFiles.h"
#include "support/GenealogyFixture.h"
#include "tables/FiveGenVerticalSheet.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kMembers = 10000;
constexpr int kDirectories = 20;
constexpr int kEntries = 25000;
constexpr int kDescriptionLimit = 32767;
const std::string kId = "湖南长沙张氏宗谱百忍堂";
const std::string kLineage = "卷零一";
const std::string kBiographies = "卷零二";

using bench::Clock;
using bench::secondsSince;

bool setDescription(const std::string& volume, const std::string& text)
{
    db::Connection conn;
    return conn.open(store::databasePath(kId).string()) &&
           conn.execute("UPDATE 卷目录 SET js = ? WHERE mz = ?",
                        {db::Value(text), db::Value(volume)});
}

void buildFiveGeneration()
{
    db::Connection conn;
    conn.open(store::databasePath(kId).string());
    tables::TableProgress progress;
    tables::SheetTexts texts{"华文中宋", "张氏宗谱", "百忍堂", kLineage, false};
    tables::FiveGenOptions options;
    options.volumeTable = kLineage;
    options.roots = sheets::directoryEntries(conn, kLineage);
    sheets::openExcelSession();
    tables::FiveGenVerticalSheet sheet(texts, 16.5, options.order, progress);
    tables::layOutFiveGenerationTables(conn, options, sheet, progress);
}

bool buildBiographies(biographies::BiographyLayout layout)
{
    using namespace biographies;
    db::Connection conn;
    if (!conn.open(store::databasePath(kId).string()))
        return false;
    std::vector<BiographyEntry> entries;
    std::string description;
    std::string error;
    if (!readBiographyVolume(conn, kBiographies, &entries, &description, &error))
        return false;
    const auto pages = buildBiographyPages(layout, entries, false, [](const BiographyEntry& e) {
        return store::photoFileName(kId, kBiographies, e.bh, e.mz).string();
    });
    sheets::openExcelSession();
    writeBiographySheet(layout, pages,
                        {"张氏宗谱", "百忍堂", kBiographies, description, "华文中宋", 16.5, false});
    return true;
}

QImage paper(const office::SheetPages& pages, int index)
{
    const QSizeF size = pages.paperSize(index) * (96.0 / 72);
    QImage image(size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void paint(const office::SheetPages& pages, QImage& image, int index)
{
    QPainter painter(&image);
    painter.scale(96.0 / 72, 96.0 / 72);
    pages.paintPage(painter, index);
}

// Seconds until the first page is painted, as the preview opens.
double firstPage(const office::Workbook& book, int* count)
{
    const auto start = Clock::now();
    const office::SheetPages pages({book.sheet(1)});
    QImage image = paper(pages, 0);
    paint(pages, image, 0);
    *count = pages.pageCount();
    return secondsSince(start);
}

// Processor seconds to paint every page, one after the other, as printing
// does.
double everyPage(const office::Workbook& book)
{
    const double start = bench::cpuSeconds();
    const office::SheetPages pages({book.sheet(1)});
    QImage image = paper(pages, 0);
    for (int i = 0; i < pages.pageCount(); ++i) {
        image.fill(Qt::white);
        paint(pages, image, i);
    }
    return bench::cpuSeconds() - start;
}

constexpr int kRounds = 5;

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    char home[] = "/tmp/bench-preview-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("ZONGPU_HOME", home, 1);
    fixture::GenealogyOptions options;
    options.members = kMembers;
    options.directoriesPerVolume = kDirectories;
    options.biographyVolumes = 1;
    options.entriesPerBiographyVolume = kEntries;
    std::string error;
    if (!fixture::buildGenealogy(options, nullptr, &error)) {
        std::fprintf(stderr, "fixture: %s\n", error.c_str());
        return 1;
    }
    int failed = 0;
    auto verdict = [](bool met) { return met ? "met" : "NOT MET"; };
    std::printf("print preview of long outputs\n");
    constexpr int kLengths[] = {7, 8000, kDescriptionLimit};
    std::unique_ptr<office::Workbook> books[3];
    int pageCounts[3] = {0, 0, 0};
    for (int n = 0; n < 3; ++n) {
        std::string description = "张氏宗谱第一卷";
        if (kLengths[n] > 7) {
            description.clear();
            for (int i = 0; i < kLengths[n]; ++i)
                description += bench::utf8(0x4E00 + char32_t(i * 7 % 20000));
        }
        if (!setDescription(kLineage, description)) {
            failed = 1;
            break;
        }
        buildFiveGeneration();
        const double cpu = bench::cpuSeconds();
        const double first = firstPage(*sheets::excelSession().excelApp, &pageCounts[n]);
        const double firstCpu = bench::cpuSeconds() - cpu;
        std::printf("five-generation table, vertical, %d members, description of %d characters:\n",
                    kMembers, kLengths[n]);
        std::printf("  first page %7.3f s wall (goal < 0.5 s: %s), %.3f s processor\n", first,
                    verdict(first < 0.5), firstCpu);
        books[n] = std::move(sheets::excelSession().excelApp);
    }
    if (!failed) {
        // Every page, the three tables in turn.
        std::vector<double> perPage[3];
        for (int round = 0; round < kRounds; ++round)
            for (int k = 0; k < 3; ++k) {
                const int n = round % 2 == 0 ? k : 2 - k;
                perPage[n].push_back(everyPage(*books[n]) / std::max(1, pageCounts[n]));
            }
        for (int n = 0; n < 3; ++n) {
            std::vector<double> ms;
            for (double s : perPage[n])
                ms.push_back(1000 * s);
            std::printf("  every page (%d), description of %5d characters: %s ms a page "
                        "(processor, median [middle half] of %d rounds)\n",
                        pageCounts[n], kLengths[n],
                        bench::shownSpread(bench::spreadOf(ms), "%.3f").c_str(), kRounds);
        }
        std::vector<double> ratios;
        for (int round = 0; round < kRounds; ++round)
            ratios.push_back(perPage[2][std::size_t(round)] /
                             std::max(1e-12, perPage[0][std::size_t(round)]));
        const bench::Spread ratio = bench::spreadOf(ratios);
        std::printf("  time a page, 32,767 against 7 characters: %s (goal <= 1.5: %s)\n",
                    bench::shownSpread(ratio).c_str(), bench::verdictOf(ratio, 1.5));
    }
    for (auto& book : books)
        book.reset();

    for (const auto layout :
         {biographies::BiographyLayout::Rows, biographies::BiographyLayout::Vertical}) {
        const auto start = Clock::now();
        if (failed || !buildBiographies(layout)) {
            failed = 1;
            break;
        }
        const double built = secondsSince(start);
        int count = 0;
        const double first = firstPage(*sheets::excelSession().excelApp, &count);
        std::printf("%s biography, %d entries, %d pages (built in %.1f s):\n",
                    layout == biographies::BiographyLayout::Rows ? "row-line" : "vertical",
                    kEntries, count, built);
        std::printf("  first page %7.3f s wall after the workbook is built (goal < 0.5 s: %s)\n",
                    first, verdict(first < 0.5));
        const auto closing = Clock::now();
        sheets::closeExcel();
        std::printf("  workbook closed in %.3f s\n", secondsSince(closing));
    }
    std::filesystem::remove_all(home);
    return failed;
}
