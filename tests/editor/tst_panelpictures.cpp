#include "editor/PanelPictures.h"
#include "support/OrientedJpeg.h"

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
};

QTEST_MAIN(TestPanelPictures)
#include "tst_panelpictures.moc"
