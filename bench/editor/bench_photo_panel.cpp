// The photo box of the main window: how long a camera photo of 48 to 100 MP,
// baseline and progressive, takes to decode for a box of 346 x 432 (the
// box at the design size), against decoding it within 2048 x 2048. The goal
// is a photo shown within 0.3 s. The photos are made here; with
// ZONGPU_BENCH_PHOTOS=<folder> the .jpg files of that folder are used.
#include "bench/BenchSupport.h"
#include "editor/PanelPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using bench::Clock;
using bench::secondsSince;

// A selected photo is shown within this, wall time.
constexpr double kGoalSeconds = 0.3;

QByteArray cameraPhoto(QSize size, bool progressive)
{
    QImage image(size, QImage::Format_RGB888);
    // Seeded by width only, so the baseline and progressive photos of one size have the same
    // pixels and differ only in encoding.
    std::uint32_t state = 2463534242u + std::uint32_t(size.width());
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            // Three xorshift steps (13, 17, 5) give the next pseudo-random state.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The low five bits give noise from -16 to 15.
            const int noise = int(state & 31) - 16;
            // Red rises from 40 to 210 across the width; green rises down the height, blue falls
            // across.
            line[3 * x] = uchar(std::clamp(40 + 170 * x / size.width() + noise, 0, 255));
            line[3 * x + 1] = uchar(std::clamp(60 + 150 * y / size.height() + noise, 0, 255));
            line[3 * x + 2] = uchar(std::clamp(180 - 120 * x / size.width() + noise, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

bool isProgressive(const QByteArray& b)
{
    // Walks the JPEG segments from just after the 2-byte start marker: each is FF, a marker byte
    // and a big-endian length that counts its own two bytes, so a segment FF E0 00 10 at i = 2
    // moves i to 20.
    for (qsizetype i = 2; i + 4 <= b.size() && uchar(b[i]) == 0xFF;) {
        const uchar marker = uchar(b[i + 1]);
        // 0xC2 starts a progressive frame.
        if (marker == 0xC2)
            return true;
        // Reaching the scan start (0xDA) without 0xC2 means the photo is not progressive.
        if (marker == 0xDA)
            return false;
        i += 2 + (uchar(b[i + 2]) << 8 | uchar(b[i + 3]));
    }
    return false;
}

double fastest(int rounds, const std::function<void()>& run)
{
    // Starting at 1e9 makes the first round always the best so far.
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults to offscreen so the bench runs without a display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<std::pair<std::string, QByteArray>> photos;
    if (const char* folder = std::getenv("ZONGPU_BENCH_PHOTOS")) {
        QDir dir(QString::fromLocal8Bit(folder));
        for (const QString& name :
             dir.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                photos.emplace_back(name.toStdString(), file.readAll());
        }
    } else {
        // 48 MP and 100 MP, each baseline and progressive: four photos.
        for (const QSize size : {QSize(6000, 8000), QSize(8660, 11547)})
            for (const bool progressive : {false, true})
                photos.emplace_back(std::to_string(size.width()) + "x" +
                                        std::to_string(size.height()),
                                    cameraPhoto(size, progressive));
    }
    const QSize box(346, 432);
    double worst = 0;
    std::printf("photo box %d x %d: decode time, fastest of 3\n", box.width(), box.height());
    for (const auto& [name, bytes] : photos) {
        // The size read from the photo gives the megapixels printed and the 2048 scaling.
        const QSize size = editor::photoSize(bytes);
        QImage shown;
        // shown keeps the last decode so its size can be printed.
        const double atBox = fastest(3, [&] { shown = editor::decodePhoto(bytes, box); });
        const double within2048 = fastest(1, [&] {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            // Scaling keeps the aspect ratio: 8660 x 11547 becomes 1536 x 2048.
            reader.setScaledSize(size.scaled(2048, 2048, Qt::KeepAspectRatio));
            reader.read();
        });
        // worst ends as the slowest box time of all photos.
        worst = std::max(worst, atBox);
        std::printf("  %-16s %5.1f MP %-11s %5.1f MB: box %6.3f s (%dx%d; goal <= %.1f s: %s), "
                    "within 2048 %6.3f s\n",
                    name.c_str(), double(size.width()) * size.height() / 1e6,
                    isProgressive(bytes) ? "progressive" : "baseline", double(bytes.size()) / 1e6,
                    atBox, shown.width(), shown.height(), kGoalSeconds,
                    atBox <= kGoalSeconds ? "met" : "NOT MET", within2048);
    }
    std::printf("  slowest at the box: %.3f s (goal <= %.1f s: %s)\n", worst, kGoalSeconds,
                worst <= kGoalSeconds ? "met" : "NOT MET");
    // Returns 0 even when a goal is not met; the verdicts are only printed.
    return 0;
}
