// The vertical biography window printing twelve camera photos of 48 to 100
// MP, every other one progressive, as a user runs it: the generate button
// clicked, the save and its box. A timer of 10 ms on the window thread
// records the longest time without events from the click to the box that
// says the file is saved; the goal is at most 0.2 s. The window runs several
// times, each a process of its own, and the goal is judged on the median of
// the runs with the middle half of them as its spread: met when the whole
// spread is within it, not met when it is all beyond, else too noisy to
// judge (a busy machine stalls the window thread). Peak memory is the
// largest of a run.
// ZONGPU_BENCH_ROUNDS sets the number of runs (by default five).
// The photos are made here (about half a minute); ZONGPU_BENCH_PHOTOS=<folder>
// takes the .jpg files of that folder instead. `bench_biography_window make`
// only makes the genealogy in $ZONGPU_HOME and keeps it, to be opened by hand.
#include "bench/BenchSupport.h"
#include "biographies/BiographyWindow.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/ScriptedDialogService.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/PhotoFiles.h"
#include "store/ProgramState.h"
#include "support/GenealogyFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

const std::string kId = "湖南长沙李氏宗谱陇西堂";
const std::string kTable = "卷零二";
constexpr int kPhotos = 12;
// The longest the window may go without processing its events.
constexpr double kLongestMs = 200;

// Photo i (0-based): from 48 MP up to 100 MP, every other one progressive; a
// gradient under camera-like noise.
std::string cameraPhoto(int i)
{
    const QSize sizes[kPhotos] = {{6000, 8000},  {8000, 6000},  {6400, 9000},  {7000, 9000},
                                  {7200, 10000}, {7500, 10000}, {8000, 10000}, {8000, 11000},
                                  {8200, 11000}, {8500, 11000}, {8660, 11547}, {11547, 8660}};
    const int width = sizes[i].width(), height = sizes[i].height();
    QImage image(width, height, QImage::Format_RGB888);
    std::uint32_t state = 2463534242u + std::uint32_t(i) * 7919u;
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state & 31) - 16;
            line[3 * x] = uchar(std::clamp(40 + 170 * x / width + noise, 0, 255));
            line[3 * x + 1] = uchar(std::clamp(60 + 150 * y / height + noise, 0, 255));
            line[3 * x + 2] = uchar(std::clamp(180 - 120 * x / width + noise, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(i % 2 == 0);
    writer.write(image);
    return bytes.toStdString();
}

std::vector<std::string> givenPhotos(const char* folder)
{
    std::vector<std::string> photos;
    QDir dir(QString::fromLocal8Bit(folder));
    for (const QString& name : dir.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            photos.push_back(file.readAll().toStdString());
    }
    return photos;
}

// A biography volume whose entries each print one of the photos.
bool makeGenealogy()
{
    fixture::GenealogyOptions options;
    options.genealogyId = kId;
    options.members = 10;
    options.biographyVolumes = 1;
    options.entriesPerBiographyVolume = kPhotos;
    std::string error;
    if (!fixture::buildGenealogy(options, nullptr, &error)) {
        std::fprintf(stderr, "fixture: %s\n", error.c_str());
        return false;
    }
    store::saveStartSettings("湖南长沙", "李氏宗谱", "陇西堂");
    const char* folder = std::getenv("ZONGPU_BENCH_PHOTOS");
    const std::vector<std::string> given =
        folder ? givenPhotos(folder) : std::vector<std::string>();
    db::Connection conn;
    if (!conn.open(store::databasePath(kId).string()))
        return false;
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select bh,mz from " + kTable + " order by sdh asc, bh asc"))
        return false;
    std::size_t bytes = 0;
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext()) {
        const std::string photo =
            folder ? given.empty() ? std::string() : given[std::size_t(i) % given.size()]
                   : cameraPhoto(i);
        bytes += photo.size();
        if (!conn.execute("update " + kTable + " set xc='1' where bh=?",
                          {db::Value(rs.integer(0))}) ||
            !store::writePhoto(kId, kTable, int(rs.integer(0)), rs.text(1), photo))
            return false;
    }
    std::printf("photos: %d, %.1f MB%s\n", rs.recordCount(), double(bytes) / 1e6,
                folder ? " (given)" : "");
    return true;
}

// The box that ends the measuring: the first one, after the save.
class Service : public ui::ScriptedDialogService
{
  public:
    std::function<void()> onFirstBox;
    int messageBox(const QString& text, int flags, const QString& title) override
    {
        if (onFirstBox) {
            onFirstBox();
            onFirstBox = nullptr;
        }
        return ui::ScriptedDialogService::messageBox(text, flags, title);
    }
};

// Prints: seconds to the box, the longest time without events in ms, and
// how many times the probe ran.
int runWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    Service service;
    store::programState().genealogyId = kId;
    store::programState().textMode = store::Simplified;
    biographies::BiographyWindow window(biographies::BiographyLayout::Vertical);
    window.show();
    app.processEvents();

    QElapsedTimer clock, sinceLast;
    qint64 longest = 0;
    int ticks = 0;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceLast.restart());
        ++ticks;
    });
    double seconds = 0;
    service.onFirstBox = [&] {
        longest = std::max(longest, sinceLast.elapsed());
        seconds = double(clock.elapsed()) / 1000;
        probe.stop();
    };
    auto* generate = window.findChild<QPushButton*>(QStringLiteral("按钮_传记到EXCEL"));
    if (!generate)
        return 1;
    QTimer::singleShot(0, [&] {
        clock.start();
        sinceLast.start();
        probe.start();
        generate->click();
        app.quit();
    });
    app.exec();
    if (seconds == 0)
        return 1;
    std::printf("%.3f %lld %d\n", seconds, static_cast<long long>(longest), ticks);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "window") == 0)
        return runWindow(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "make") == 0) {
        QCoreApplication app(argc, argv);
        return std::getenv("ZONGPU_HOME") && makeGenealogy() ? 0 : 1;
    }

    char folder[] = "/tmp/bench-biography-window-XXXXXX";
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
    std::vector<double> longest, seconds, ticks;
    long peak = 0;
    for (int round = 0; result == 0 && round < bench::judgedRuns(); ++round) {
        const bench::Child run = bench::runChild(bench::selfPath(), "window");
        double saved = 0;
        long long stall = 0;
        int probes = 0;
        if (!run.ok ||
            std::sscanf(run.output.c_str(), "%lf %lld %d", &saved, &stall, &probes) != 3) {
            std::fprintf(stderr, "the window run failed\n");
            result = 1;
            break;
        }
        seconds.push_back(saved);
        longest.push_back(double(stall));
        ticks.push_back(probes);
        peak = std::max(peak, run.peakKb);
    }
    std::filesystem::remove_all(folder);
    if (result != 0)
        return result;
    const bench::Spread stalls = bench::spreadOf(longest);
    const char* verdict = bench::verdictOf(stalls, kLongestMs);
    std::printf("biography window, %d camera photos of 48-100 MP, %zu runs: saved in %s s, "
                "longest time without events %s ms (goal <= %.0f) %s, %.0f probe ticks "
                "(median), peak %ld KiB (the largest run)\n",
                kPhotos, longest.size(),
                bench::shownSpread(bench::spreadOf(seconds), "%.1f").c_str(),
                bench::shownSpread(stalls, "%.0f").c_str(), kLongestMs, verdict,
                bench::spreadOf(ticks).median, peak);
    return stalls.low > kLongestMs ? 1 : 0;
}
