#include "editor/JpegDcPicture.h"
#include "editor/PanelPictures.h"
#include "support/OrientedJpeg.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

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
        QVERIFY(shown.pixelColor(768, 512).red() > 180);  // the stored left half, on top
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

    // A progressive photo read from its DC scans alone comes out as the
    // decoder shows it at an eighth of its size, in colour and in grey; a
    // phone photo's orientation tag turns it; other pictures are left to the
    // decoder.
    void progressivePhotoFromItsDcScans_data()
    {
        QTest::addColumn<bool>("grey");
        QTest::addColumn<int>("orientation");
        QTest::newRow("colour") << false << 1;
        QTest::newRow("grey") << true << 1;
        QTest::newRow("colour, turned a quarter clockwise") << false << 6;
    }
    void progressivePhotoFromItsDcScans()
    {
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
        writer.setProgressiveScanWrite(true);
        QVERIFY(writer.write(image));
        bytes = withOrientation(bytes, orientation);

        const QImage dc = editor::jpegDcPicture(bytes);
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
            QVERIFY2(editor::jpegDcPicture(bytes).isNull(), format);
            QVERIFY2(editor::jpegDcPicture(bytes.left(bytes.size() / 2)).isNull(), format);
        }
        // A progressive one cut inside its first scan, or whose header claims
        // 60,000 x 60,000 pixels.
        QByteArray progressive;
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        QVERIFY(writer.write(image));
        QVERIFY(!editor::jpegDcPicture(progressive).isNull());
        const qsizetype frame = progressive.indexOf("\xFF\xC2");
        const qsizetype scan = progressive.indexOf("\xFF\xDA");
        QVERIFY(frame > 0 && scan > frame);
        QVERIFY(editor::jpegDcPicture(progressive.left(scan + 16)).isNull());
        QByteArray claimed = progressive;
        claimed.replace(frame + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4));
        QVERIFY(editor::jpegDcPicture(claimed).isNull());
    }

    // Bytes that are no picture, or whose header is cut, give none.
    void noPictureGivesNone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text named .jpg") << QByteArray("张德华，字子光，1921年生于长沙。\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("JPEG start only") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 11);
    }
    void noPictureGivesNone()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(editor::decodePhoto(bytes, QSize(346, 432)).isNull());
    }
};

QTEST_MAIN(TestPanelPictures)
#include "tst_panelpictures.moc"
