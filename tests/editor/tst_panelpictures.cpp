#include "editor/PanelPictures.h"
#include "support/OrientedJpeg.h"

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
};

QTEST_MAIN(TestPanelPictures)
#include "tst_panelpictures.moc"
