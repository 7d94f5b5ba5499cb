// The row-line biography output of a volume of 2,000 entries, 500 of them
// printing their photos: read, paged, written through the sheet helpers and
// saved; against libxlsxwriter playing back the program's own calls (the
// same cells, merged areas, pictures and worksheets, in the same mode). Each
// run is a process of its own so that peak memory can be compared. A second
// part prints a volume of real-size camera photos (12 MP and 48 MP, some
// tagged with an orientation) and states the time and the size of the
// workbook. The three layouts at 25,000 entries are measured by bench_outputs.
#include "bench/BenchSupport.h"
#include "bench/BenchTexts.h"
#include "bench/SheetDump.h"
#include "biographies/BiographyExport.h"
#include "biographies/BiographySheet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/office/Sheet.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/PhotoFiles.h"
#include "support/GenealogyFixture.h"
#include "support/OrientedJpeg.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace biographies;

constexpr int kEntries = 2000;
constexpr int kPhotos = 500; // every fourth entry
constexpr int kRounds = 3;
const std::string kId = "湖南长沙张氏宗谱百忍堂";
const std::string kTable = "卷零二";
const std::string kName = "张氏宗谱";
const std::string kHall = "百忍堂";
const std::string kFont = "华文中宋";
const std::string kPassword = "2195520";

using bench::utf8;
using bench::biography;
using bench::photoBytes;

// Builds the genealogy `id` with one biography volume, kTable, of `entries`
// entries, and fills each entry through fill(conn, bh, name), all in one
// transaction.
bool buildBiographyVolume(
    const std::string& id, int entries,
    const std::function<bool(db::Connection&, int, const std::string&)>& fill)
{
    fixture::GenealogyOptions options;
    options.genealogyId = id;
    options.members = 10;
    options.biographyVolumes = 1;
    options.entriesPerBiographyVolume = entries;
    std::string error;
    if (!fixture::buildGenealogy(options, nullptr, &error)) {
        std::fprintf(stderr, "fixture: %s\n", error.c_str());
        return false;
    }
    db::Connection conn;
    if (!conn.open(store::databasePath(id).string()) || !conn.begin())
        return false;
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select bh,mz from " + kTable))
        return false;
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
        if (!fill(conn, int(rs.integer(0)), rs.text(1)))
            return false;
    return conn.commit();
}

// Entry bh of kId: a photo printed instead of its biography (a photo entry
// keeps its short text: one page, one picture), or a long biography.
bool photoOrBiography(db::Connection& conn, int bh, const std::string& name, bool photo)
{
    if (photo)
        return conn.execute("update " + kTable + " set xc='1' where bh=?",
                            {db::Value(static_cast<long long>(bh))}) &&
               store::writePhoto(kId, kTable, bh, name, photoBytes(bh));
    return conn.execute("update " + kTable + " set js=? where bh=?",
                        {db::Value(biography(bh)), db::Value(static_cast<long long>(bh))});
}

bool makeGenealogy()
{
    return buildBiographyVolume(kId, kEntries,
                                [](db::Connection& conn, int bh, const std::string& name) {
                                    return photoOrBiography(conn, bh, name,
                                                            bh % (kEntries / kPhotos) == 0);
                                });
}

std::string outputPath(const char* name)
{
    return bench::xlsxPath(store::userFolder().string(), name);
}

// The pages as both writers see them.
bool readPages(std::vector<BiographyPage>* pages, std::string* description)
{
    db::Connection conn;
    if (!conn.open(store::databasePath(kId).string()))
        return false;
    std::vector<BiographyEntry> entries;
    std::string error;
    if (!readBiographyVolume(conn, kTable, &entries, description, &error))
        return false;
    *pages =
        buildBiographyPages(BiographyLayout::Rows, entries, false, [](const BiographyEntry& e) {
            return store::photoFileName(kId, kTable, e.bh, e.mz).string();
        });
    return true;
}

// With a record path, the save's libxlsxwriter calls are recorded there
// for the bare run (such a run is not timed).
int runOurs(int argc, char** argv)
{
    const char* record = argc > 2 ? argv[2] : nullptr;
    QCoreApplication app(argc, argv);
    const double cpuStart = bench::cpuSeconds(); // processor time: the machine is shared
    std::vector<BiographyPage> pages;
    std::string description;
    if (!readPages(&pages, &description))
        return 1;
    sheets::openExcelSession();
    writeBiographySheet(BiographyLayout::Rows, pages,
                        {kName, kHall, kTable, description, kFont, 16.5, false});
    sheets::protectSheet(kPassword);
    const double built = (bench::cpuSeconds() - cpuStart);
    const std::string path = outputPath("ours");
    if (!bench::saveSessionRecorded(path, record))
        return 1;
    std::printf("%.3f %.3f %zu %zu\n", (bench::cpuSeconds() - cpuStart), built, pages.size(),
                sheets::activeSheet()->pictures().size());
    unlink(path.c_str());
    return 0;
}

// ---- Real-size camera photos -------------------------------------------

constexpr int kRealPhotos = 40; // 32 of 12 MP, 8 of 48 MP
const std::string kPhotoId = "湖南长沙李氏宗谱陇西堂";

// The photo of entry `entry`: 48 MP (8000 x 6000) for every fifth, else
// 12 MP (4000 x 3000); a gradient under camera-like noise, so that its JPEG
// is as large as a phone's. Every third carries an EXIF orientation (a
// quarter turn either way or a half turn), as phones write them.
std::string cameraPhoto(int entry)
{
    const bool large = entry % 5 == 0;
    const int width = large ? 8000 : 4000;
    const int height = large ? 6000 : 3000;
    QImage image(width, height, QImage::Format_RGB888);
    std::uint32_t state = 2463534242u + std::uint32_t(entry) * 7919u;
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state & 31) - 16;
            const int r = 40 + 170 * x / width + noise;
            const int g = 60 + 150 * y / height + noise;
            const int b = 180 - 120 * x / width + noise;
            line[3 * x] = uchar(std::clamp(r, 0, 255));
            line[3 * x + 1] = uchar(std::clamp(g, 0, 255));
            line[3 * x + 2] = uchar(std::clamp(b, 0, 255));
        }
    }
    // The top of the scene, marked white, so that a wrong turn shows.
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, width, height / 12), Qt::white);
    painter.end();
    const int orientations[] = {6, 3, 8};
    if (entry % 3 == 0) {
        // Stored turned, tagged with the turn that makes it upright again.
        const int orientation = orientations[(entry / 3) % 3];
        const QImage stored = image.transformed(QTransform().rotate(orientation == 6   ? -90
                                                                    : orientation == 8 ? 90
                                                                                       : 180));
        return orientedJpeg(stored, orientation).toStdString();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 92);
    return bytes.toStdString();
}

// A genealogy of its own whose biography volume has kRealPhotos entries, each
// printing its photo. Gives the bytes of all photos.
bool makeRealPhotoVolume(std::size_t* photoBytes)
{
    *photoBytes = 0;
    return buildBiographyVolume(
        kPhotoId, kRealPhotos, [photoBytes](db::Connection& conn, int bh, const std::string& name) {
            const std::string photo = cameraPhoto(bh);
            *photoBytes += photo.size();
            return conn.execute("update " + kTable + " set xc='1',js=? where bh=?",
                                {db::Value(std::string("传")),
                                 db::Value(static_cast<long long>(bh))}) &&
                   store::writePhoto(kPhotoId, kTable, bh, name, photo);
        });
}

// The vertical biography output of that volume, saved; prints the seconds,
// the pages, the pictures, the workbook's bytes and the largest stored photo.
int runRealPhotos(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double cpuStart = bench::cpuSeconds(); // processor time: the machine is shared
    db::Connection conn;
    if (!conn.open(store::databasePath(kPhotoId).string()))
        return 1;
    std::vector<BiographyEntry> entries;
    std::string description, error;
    if (!readBiographyVolume(conn, kTable, &entries, &description, &error))
        return 1;
    const std::vector<BiographyPage> pages =
        buildBiographyPages(BiographyLayout::Vertical, entries, false, [](const BiographyEntry& e) {
            return store::photoFileName(kPhotoId, kTable, e.bh, e.mz).string();
        });
    sheets::openExcelSession();
    writeBiographySheet(BiographyLayout::Vertical, pages,
                        {kName, kHall, kTable, description, kFont, 16.5, false});
    sheets::protectSheet(kPassword);
    const std::string path = outputPath("photos");
    if (!bench::saveSessionWorkbook(path))
        return 1;
    const double seconds = (bench::cpuSeconds() - cpuStart);
    int widest = 0, tallest = 0;
    for (const office::Picture& p : sheets::activeSheet()->pictures()) {
        widest = std::max(widest, p.pixelWidth);
        tallest = std::max(tallest, p.pixelHeight);
    }
    std::error_code ec;
    std::printf("%.3f %zu %zu %ju %d %d\n", seconds, pages.size(),
                sheets::activeSheet()->pictures().size(),
                std::uintmax_t(std::filesystem::file_size(path, ec)), widest, tallest);
    unlink(path.c_str());
    return 0;
}

// Makes the volume, runs the output once and says what it took.
bool benchRealPhotos(const std::string& exe)
{
    std::size_t photoBytes = 0;
    {
        int argc = 1;
        char name[] = "bench_biographies";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        const double cpuStart = bench::cpuSeconds(); // processor time: the machine is shared
        if (!makeRealPhotoVolume(&photoBytes)) {
            std::fprintf(stderr, "the photo volume could not be made\n");
            return false;
        }
        std::printf("real-size photos: %d made (%.1f MB) in %.1f processor s\n", kRealPhotos,
                    double(photoBytes) / 1e6, (bench::cpuSeconds() - cpuStart));
    }
    const bench::Child run = bench::runChild(exe, "photos");
    double seconds = 0;
    std::size_t pages = 0, pictures = 0;
    std::uintmax_t bytes = 0;
    int widest = 0, tallest = 0;
    if (!run.ok || std::sscanf(run.output.c_str(), "%lf %zu %zu %ju %d %d", &seconds, &pages,
                               &pictures, &bytes, &widest, &tallest) != 6) {
        std::fprintf(stderr, "the photo run failed\n");
        return false;
    }
    std::printf("  vertical biographies: %zu pages, %zu photos printed, %.3f s processor, peak "
                "%ld KiB "
                "(no goal: for reference)\n",
                pages, pictures, seconds, run.peakKb);
    std::printf("  workbook %.1f MB; largest stored photo %d x %d px (300 ppi of 445 x 685 pt "
                "is 1855 x 2855)\n",
                double(bytes) / 1e6, widest, tallest);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "ours") == 0)
        return runOurs(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "direct") == 0)
        return bench::runBareReplay(argv[2]);
    if (argc > 1 && std::strcmp(argv[1], "photos") == 0)
        return runRealPhotos(argc, argv);

    // A user folder of its own, inherited by the runs.
    char folder[] = "/tmp/bench-biographies-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    setenv("ZONGPU_HOME", folder, 1);
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        if (!makeGenealogy()) {
            std::fprintf(stderr, "the genealogy could not be made\n");
            result = 1;
        }
    }
    const std::string exe = bench::selfPath();
    const std::string record = std::string(folder) + "/rows.calls";
    if (result == 0 && !bench::runChild(exe, {"ours", record}).ok) {
        std::fprintf(stderr, "the recording run failed\n");
        result = 1;
    }
    std::vector<bench::Timed> fastest;
    if (result == 0 && !bench::fastestRuns(exe, {{"direct", record}, {"ours"}}, kRounds, &fastest))
        result = 1;
    bool realPhotos = false;
    if (result == 0)
        realPhotos = benchRealPhotos(exe);
    std::filesystem::remove_all(folder);
    if (result != 0)
        return result;
    const bench::Child& direct = fastest[0].run;
    const bench::Child& ours = fastest[1].run;
    double oursSeconds = 0, builtSeconds = 0;
    std::size_t pages = 0, pictures = 0;
    bench::BareRun bare;
    bench::readBareRun(direct.output, &bare);
    const double directSeconds = bare.seconds;
    std::sscanf(ours.output.c_str(), "%lf %lf %zu %zu", &oursSeconds, &builtSeconds, &pages,
                &pictures);
    std::printf("row-line biographies: %d entries, %zu pages, %zu photos\n", kEntries, pages,
                pictures);
    std::printf("  libxlsxwriter direct : %7.3f s  peak %7ld KiB (%s; processor time)\n",
                directSeconds, bare.peakKb, bench::describeBareRun(bare.book).c_str());
    std::printf("  biography output     : %7.3f s  peak %7ld KiB  (sheet built in %.3f s; "
                "processor time)\n",
                oursSeconds, ours.peakKb, builtSeconds);
    const double timeRatio = oursSeconds / directSeconds;
    const double memoryRatio = double(ours.peakKb) / double(bare.peakKb);
    // The preview needs the whole sheet in memory, which the bare run never
    // holds: a biography's memory goal is its peak at 25,000 entries through
    // the window (bench_outputs).
    std::printf("  ratio processor time %.2f (goal <= 2: %s), ratio peak memory %.2f (no goal: "
                "for reference)\n",
                timeRatio, timeRatio <= 2 ? "met" : "NOT MET", memoryRatio);
    return realPhotos ? 0 : 1;
}
