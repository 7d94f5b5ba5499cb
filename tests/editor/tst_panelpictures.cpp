#include "editor/PanelPictures.h"
#include "support/OrientedJpeg.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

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
        const QImage shown = editor::loadPhoto(path).toImage();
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
        const QImage shown = editor::loadPhoto(path).toImage();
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
