#include "LibJpeg.h"
#include "editor/PanelPictures.h"
#include "platform/image/JpegBaselineDc.h"
#include "platform/image/JpegDcPicture.h"
#include "support/OrientedJpeg.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

// A camera photo in small: soft gradients, hard-edged squares and sensor
// noise, so that codes of every length turn up.
QImage cameraLike(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    std::uint32_t state = 2463534242u;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state % 41) - 20;
            const bool square = (x / 90 + y / 70) % 3 == 0;
            image.setPixel(x, y,
                           qRgb(std::clamp(40 + 170 * x / size.width() + noise, 0, 255),
                                std::clamp(60 + 150 * y / size.height() + noise, 0, 255),
                                square ? 220 : std::clamp(30 + noise, 0, 255)));
        }
    return image;
}

QByteArray qtJpeg(const QImage& image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// The largest difference of any channel of any pixel, and the mean one;
// with `luma`, of the pixels' luma alone.
std::pair<double, double> differences(const QImage& a, const QImage& b, bool luma = false)
{
    double most = 0, sum = 0;
    const auto y = [](QRgb p) { return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p); };
    for (int row = 0; row < a.height(); ++row)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, row), q = b.pixel(x, row);
            const std::vector<double> d =
                luma ? std::vector<double>{y(p) - y(q)}
                     : std::vector<double>{double(qRed(p) - qRed(q)), double(qGreen(p) - qGreen(q)),
                                           double(qBlue(p) - qBlue(q))};
            for (const double e : d) {
                most = std::max(most, std::abs(e));
                sum += std::abs(e) / double(d.size());
            }
        }
    return {most, sum / (double(a.width()) * a.height())};
}

// A grey baseline JPEG of `blocks` 8 x 8 blocks in a row, made by hand:
// every block's DC difference +2047 (one-bit codes), no AC coefficients.
QByteArray risingGrey(int blocks)
{
    QByteArray b("\xFF\xD8", 2);
    b += QByteArray("\xFF\xDB\x00\x43\x00", 5) + QByteArray(64, '\x01');
    const int width = 8 * blocks;
    b += QByteArray("\xFF\xC0\x00\x0B\x08\x00\x08", 7) + char(width >> 8) + char(width & 0xFF) +
         QByteArray("\x01\x01\x11\x00", 4);
    for (const char tableClass : {'\x00', '\x10'})
        b += QByteArray("\xFF\xC4\x00\x14", 4) + tableClass + '\x01' + QByteArray(15, '\0') +
             (tableClass ? '\x00' : '\x0B');
    b += QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    // Each block: the DC code 0, eleven ones, the end-of-block code 0.
    QString bits;
    for (int k = 0; k < blocks; ++k)
        bits += QStringLiteral("0111111111110");
    while (bits.size() % 8)
        bits += u'1';
    for (qsizetype i = 0; i < bits.size(); i += 8) {
        const char byte = char(bits.mid(i, 8).toUInt(nullptr, 2));
        b += byte;
        if (byte == '\xFF')
            b += '\0';
    }
    return b + QByteArray("\xFF\xD9", 2);
}

} // namespace

class TestPanelPictures : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    // A phone photo tagged "turn a quarter clockwise" shows upright in the
    // photo box: its top (red) on the right.
    void photoIsShownUpright()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("张书.jpg"));
        QVERIFY(writeTurnedPhoto(path));
        const QImage shown = editor::decodePhotoFile(path, QSize());
        QCOMPARE(shown.size(), QSize(60, 40));
        QVERIFY(shown.pixelColor(50, 20).red() > 180);
        QVERIFY(shown.pixelColor(10, 20).blue() > 180);
    }

    // A 48 MP camera photo, beyond the decoder's default memory limit, is
    // shown too: decoded at a panel's size, upright.
    void cameraPhotoIsShownAtAPanelSize()
    {
        QImage image(8000, 6000, QImage::Format_RGB888);
        image.fill(Qt::red);
        QPainter painter(&image);
        painter.fillRect(QRect(4000, 0, 4000, 6000), Qt::blue);
        painter.end();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("李明.jpg"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(orientedJpeg(image, 6)) > 0);
        out.close();
        const QImage shown = editor::decodePhotoFile(path, QSize());
        QCOMPARE(shown.size(), QSize(1536, 2048));
        QVERIFY(shown.pixelColor(768, 512).red() > 180); // the stored left half, on top
        QVERIFY(shown.pixelColor(768, 1536).blue() > 180);
    }

    // A camera photo is decoded to fit the photo box, progressive or not, and
    // comes out as a full decode scaled down would: the top red, the bottom
    // blue, the border between them where it is.
    void cameraPhotoIsDecodedAtTheBoxSize_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<QSize>("box");
        QTest::newRow("baseline") << false << QSize(346, 432);
        QTest::newRow("progressive") << true << QSize(346, 432);
        QTest::newRow("progressive, a box over an eighth") << true << QSize(1200, 1600);
        QTest::newRow("progressive, no box") << true << QSize();
    }
    void cameraPhotoIsDecodedAtTheBoxSize()
    {
        QFETCH(bool, progressive);
        QFETCH(QSize, box);
        QImage image(3000, 4000, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter painter(&image);
        painter.fillRect(QRect(0, 1000, 3000, 3000), Qt::blue);
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(progressive);
        QVERIFY(writer.write(image));

        QCOMPARE(editor::photoSize(bytes), QSize(3000, 4000));
        const QImage shown = editor::decodePhoto(bytes, box);
        const QSize within = box.isEmpty() ? QSize(2048, 2048) : box;
        QCOMPARE(shown.size(), QSize(3000, 4000).scaled(within, Qt::KeepAspectRatio));
        const int h = shown.height(), w = shown.width();
        QVERIFY(shown.pixelColor(w / 2, h / 8).red() > 200);
        QVERIFY(shown.pixelColor(w / 2, h / 8).blue() < 50);
        QVERIFY(shown.pixelColor(w / 2, h * 3 / 8).blue() > 200);
        QVERIFY(shown.pixelColor(w / 2, h * 3 / 8).red() < 50);
    }

    // A large photo read from its DC coefficients alone, from the first
    // scans of a progressive one or the DC differences of a baseline one,
    // comes out as the decoder shows it at an eighth of its size, in colour
    // and in grey; a phone photo's orientation tag turns it.
    void largePhotoFromItsDcCoefficients_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<int>("orientation");
        for (const bool progressive : {true, false}) {
            const char* kind = progressive ? "progressive" : "baseline";
            QTest::addRow("%s, colour", kind) << progressive << false << 1;
            QTest::addRow("%s, grey", kind) << progressive << true << 1;
            QTest::addRow("%s, colour, turned a quarter clockwise", kind)
                << progressive << false << 6;
        }
    }
    void largePhotoFromItsDcCoefficients()
    {
        QFETCH(bool, progressive);
        QFETCH(bool, grey);
        QFETCH(int, orientation);
        // Odd sizes: the last blocks and MCUs are partly outside the picture.
        QImage image(2404, 3208, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y,
                               qRgb(40 + 170 * x / image.width(), 60 + 150 * y / image.height(),
                                    (x / 300 + y / 300) % 2 ? 200 : 30));
        if (grey)
            image = image.convertToFormat(QImage::Format_Grayscale8);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(progressive);
        QVERIFY(writer.write(image));
        bytes = withOrientation(bytes, orientation);

        const QImage dc =
            progressive ? image::jpegDcPicture(bytes) : image::jpegBaselineDcPicture(bytes);
        QCOMPARE(dc.size(), QSize(301, 401));
        const QSize box(150, 200);
        const QImage shown = editor::decodePhoto(bytes, orientation == 6 ? box.transposed() : box);
        QBuffer again;
        again.setData(bytes);
        again.open(QIODevice::ReadOnly);
        QImageReader reader(&again);
        reader.setAutoTransform(true);
        reader.setScaledSize(QSize(2404, 3208).scaled(box, Qt::KeepAspectRatio));
        const QImage expected = reader.read();
        QCOMPARE(shown.size(), expected.size());
        double difference = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor a = shown.pixelColor(x, y), b = expected.pixelColor(x, y);
                difference += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                              std::abs(a.blue() - b.blue());
            }
        QVERIFY2(difference / (3.0 * shown.width() * shown.height()) < 3,
                 qPrintable(QString::number(difference / (3.0 * shown.width() * shown.height()))));
    }

    // Baseline JPEG, PNG and BMP, cut pictures and pictures too large for it
    // are left to the decoder.
    void otherPicturesAreLeftToTheDecoder()
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::red);
        for (const char* format : {"JPEG", "PNG", "BMP"}) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(image.save(&buffer, format));
            QVERIFY2(image::jpegDcPicture(bytes).isNull(), format);
            QVERIFY2(image::jpegDcPicture(bytes.left(bytes.size() / 2)).isNull(), format);
        }
        // A progressive one cut inside its first scan, or whose header claims
        // 60,000 x 60,000 pixels.
        QByteArray progressive;
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        QVERIFY(writer.write(image));
        QVERIFY(!image::jpegDcPicture(progressive).isNull());
        const qsizetype frame = progressive.indexOf("\xFF\xC2");
        const qsizetype scan = progressive.indexOf("\xFF\xDA");
        QVERIFY(frame > 0 && scan > frame);
        QVERIFY(image::jpegDcPicture(progressive.left(scan + 16)).isNull());
        QByteArray claimed = progressive;
        claimed.replace(frame + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4));
        QVERIFY(image::jpegDcPicture(claimed).isNull());
    }

    // A baseline photo read from its DC differences comes out as libjpeg
    // shows it at an eighth of its size, whatever its sampling, restarts and
    // tables, and the same whether its data is decoded in one go or in
    // parts that start amid the codes. (Of a 4:2:0 photo libjpeg shows the
    // colour sharper, from the chroma's first AC coefficients too: there the
    // luma is compared.)
    void baselinePhotoFromItsDcDifferences_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("sharperColour");
        const QImage photo = cameraLike(QSize(1203, 907));
        QTest::newRow("4:2:0, Qt's writer") << qtJpeg(photo, false) << photo.size() << true;
        QTest::newRow("4:2:0") << libjpegBaseline(photo, {}) << photo.size() << true;
        QTest::newRow("4:2:2") << libjpegBaseline(photo, {.h = 2, .v = 1}) << photo.size() << false;
        QTest::newRow("4:4:0") << libjpegBaseline(photo, {.h = 1, .v = 2}) << photo.size() << false;
        QTest::newRow("4:4:4") << libjpegBaseline(photo, {.h = 1, .v = 1}) << photo.size() << false;
        QTest::newRow("grey") << libjpegBaseline(photo, {.grey = true}) << photo.size() << false;
        QTest::newRow("4:2:0, optimised tables, quality 98")
            << libjpegBaseline(photo, {.quality = 98, .optimised = true}) << photo.size() << true;
        QTest::newRow("4:2:0, one table for all components")
            << libjpegBaseline(photo, {.oneTable = true}) << photo.size() << true;
        QTest::newRow("4:2:0, a restart every 7 MCUs")
            << libjpegBaseline(photo, {.restartMcus = 7}) << photo.size() << true;
        QTest::newRow("4:4:4, a restart every MCU row")
            << libjpegBaseline(photo, {.h = 1, .v = 1, .restartRows = 1}) << photo.size() << false;
        QTest::newRow("grey, a restart every block")
            << libjpegBaseline(photo, {.grey = true, .restartMcus = 1}) << photo.size() << false;
        const QImage small = cameraLike(QSize(37, 21));
        QTest::newRow("37 x 21, less than an MCU row twice")
            << libjpegBaseline(small, {}) << small.size() << true;
    }
    void baselinePhotoFromItsDcDifferences()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(bool, sharperColour);
        const QImage whole = image::jpegBaselineDcPicture(bytes, 1);
        QCOMPARE(whole.size(), QSize((size.width() + 7) / 8, (size.height() + 7) / 8));
        for (const int parts : {2, 3, 5, 8, 13, 64})
            QVERIFY2(image::jpegBaselineDcPicture(bytes, parts) == whole,
                     qPrintable(QStringLiteral("%1 parts").arg(parts)));
        QVERIFY(image::jpegBaselineDcPicture(bytes) == whole);
        const auto [most, mean] = differences(whole, libjpegEighth(bytes), sharperColour);
        QVERIFY2(most <= 2.5 && mean < 0.5,
                 qPrintable(QStringLiteral("%1 %2").arg(most).arg(mean)));
    }

    // The same photo written baseline and progressive shows alike through
    // both DC readers (the progressive one's first scan lacks the DC's
    // lowest bit).
    void baselineAndProgressiveLookAlike()
    {
        const QImage photo = cameraLike(QSize(803, 611));
        const QImage baseline = image::jpegBaselineDcPicture(qtJpeg(photo, false));
        const QImage progressive = image::jpegDcPicture(qtJpeg(photo, true));
        QCOMPARE(baseline.size(), progressive.size());
        const auto [most, mean] = differences(baseline, progressive);
        QVERIFY2(most <= 3 && mean < 1.5, qPrintable(QStringLiteral("%1 %2").arg(most).arg(mean)));
    }

    // Cut, damaged or unusual baseline data gives no picture, or the same
    // one in parts as in one go; never a crash or a hang.
    void damagedBaselineDataIsLeftToTheDecoder()
    {
        const QByteArray good = libjpegBaseline(cameraLike(QSize(640, 480)), {});
        const QByteArray restarts =
            libjpegBaseline(cameraLike(QSize(640, 480)), {.restartRows = 2});
        const qsizetype frame = good.indexOf("\xFF\xC0");
        const qsizetype scan = good.indexOf("\xFF\xDA");
        QVERIFY(frame > 0 && scan > frame);
        QVERIFY(!image::jpegBaselineDcPicture(good).isNull());
        // Without the end marker alone it is whole.
        QVERIFY(!image::jpegBaselineDcPicture(good.chopped(2)).isNull());

        const auto patched = [](QByteArray bytes, qsizetype at, const QByteArray& with) {
            bytes.replace(at, with.size(), with);
            return bytes;
        };
        const qsizetype middle = scan + (good.size() - scan) / 2;
        QList<std::pair<const char*, QByteArray>> refused = {
            {"cut in its data", good.left(middle)},
            {"cut a few bytes before its end", good.chopped(12)},
            {"cut in its header", good.left(scan + 6)},
            {"damaged in the middle", patched(good, middle, QByteArray("\xFF\x00", 2).repeated(8))},
            {"a restart marker it does not have", patched(good, middle, QByteArray("\xFF\xD3", 2))},
            {"a restart marker missing", restarts.left(restarts.indexOf("\xFF\xD1")) +
                                             restarts.mid(restarts.indexOf("\xFF\xD1") + 2)},
            {"claims 60,000 x 60,000 pixels",
             patched(good, frame + 5, QByteArray("\xEA\x60\xEA\x60", 4))},
            {"claims 16,000 x 16,000 pixels",
             patched(good, frame + 5, QByteArray("\x3E\x80\x3E\x80", 4))},
            {"height given after the scan", patched(good, frame + 5, QByteArray("\x00\x00", 2))},
            {"12-bit", patched(good, frame + 4, QByteArray("\x0C", 1))},
            {"arithmetic coding", patched(good, frame + 1, QByteArray("\xC9", 1))},
            {"progressive", qtJpeg(cameraLike(QSize(64, 64)), true)},
            {"Adobe colour transform", good.left(2) +
                                           QByteArray("\xFF\xEE\x00\x0E"
                                                      "Adobe\x00\x64\x00\x00\x00\x00\x01",
                                                      16) +
                                           good.mid(2)},
            {"PNG", QByteArray("\x89PNG\r\n\x1A\n", 8)},
        };
        // A Huffman table with more two-bit codes than there can be, the
        // counts' total kept.
        QByteArray overfull = good;
        const qsizetype counts = overfull.indexOf("\xFF\xC4") + 5;
        overfull[counts + 1] = char(overfull[counts + 1] + 4);
        for (int length = 16, taken = 0; length > 2 && taken < 4; --length)
            while (overfull[counts + length - 1] > 0 && taken < 4) {
                overfull[counts + length - 1] = char(overfull[counts + length - 1] - 1);
                ++taken;
            }
        refused.append({"a Huffman table that is no prefix code", overfull});
        for (const auto& [name, bytes] : refused) {
            QVERIFY2(image::jpegBaselineDcPicture(bytes, 1).isNull(), name);
            QVERIFY2(image::jpegBaselineDcPicture(bytes, 5).isNull(), name);
        }

        // DC coefficients that run past what 8-bit samples can have.
        const QImage rising = image::jpegBaselineDcPicture(risingGrey(16), 1);
        QCOMPARE(rising.size(), QSize(16, 1));
        QCOMPARE(rising.pixel(15, 0), qRgb(255, 255, 255));
        QVERIFY(image::jpegBaselineDcPicture(risingGrey(16), 3) == rising);
        QVERIFY(image::jpegBaselineDcPicture(risingGrey(17), 1).isNull());
        QVERIFY(image::jpegBaselineDcPicture(risingGrey(17), 3).isNull());

        // Any one byte of the data damaged: the parts agree with the whole.
        for (qsizetype at = scan + 20; at < good.size() - 2; at += (good.size() - scan) / 53) {
            for (const char value : {'\x00', '\x37', '\xFF'}) {
                const QByteArray damaged = patched(good, at, QByteArray(1, value));
                const QImage whole = image::jpegBaselineDcPicture(damaged, 1);
                for (const int parts : {3, 8})
                    QVERIFY2(image::jpegBaselineDcPicture(damaged, parts) == whole,
                             qPrintable(QStringLiteral("byte %1 set to %2, %3 parts")
                                            .arg(at)
                                            .arg(int(uchar(value)))
                                            .arg(parts)));
            }
        }
    }

    // Bytes that are no picture, or whose header is cut, give none.
    void noPictureGivesNone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text named .jpg") << QByteArray("张德华，字子光，1921年生于长沙。\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("JPEG start only") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 11);
        // A small progressive picture whose header claims 20,000 x 20,000:
        // refused by its header, never decoded.
        QImage small(64, 64, QImage::Format_RGB32);
        small.fill(Qt::red);
        QByteArray claimed = qtJpeg(small, true);
        claimed.replace(claimed.indexOf("\xFF\xC2") + 5, 4, QByteArray("\x4E\x20\x4E\x20", 4));
        QTest::newRow("a header that claims 20,000 x 20,000") << claimed;
    }
    void noPictureGivesNone()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(editor::decodePhoto(bytes, QSize(346, 432)).isNull());
    }
};

QTEST_MAIN(TestPanelPictures)
#include "tst_panelpictures.moc"
