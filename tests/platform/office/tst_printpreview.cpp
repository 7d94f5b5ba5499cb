#include "platform/office/SheetPrinting.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QtTest>

using namespace office;

class TestPrintPreview : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    // The real preview: modal, shows the sheet's pages on its paper, returns
    // when closed.
    void showsEveryPageAndReturnsWhenClosed_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("expected"); // 34 rows of 20 pt a portrait page, 22 landscape
        QTest::newRow("portrait, three pages") << false << 80 << 3;
        QTest::newRow("landscape, four pages") << true << 80 << 4;
    }
    void showsEveryPageAndReturnsWhenClosed()
    {
        QFETCH(bool, landscape);
        QFETCH(int, rows);
        QFETCH(int, expected);
        Sheet sheet;
        sheet.setValue({1, 1, rows, 2}, "名");
        sheet.setAllLines({1, 1, rows, 2}, LineStyle::Thin);
        sheet.setRowHeight(1, rows, 20);
        sheet.pageSetup().orientation = landscape ? Orientation::Landscape : Orientation::Portrait;

        int pages = -1;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        QString title;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* widget = dialog->findChild<QPrintPreviewWidget*>();
            pages = widget->pageCount();
            orientation = widget->orientation();
            title = dialog->windowTitle();
            dialog->close();
            poll.stop();
        });
        poll.start();
        showPrintPreview(sheet, QStringLiteral("卷零一.xlsx"));
        QCOMPARE(pages, expected);
        QCOMPARE(orientation, landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        QCOMPARE(title, QStringLiteral("卷零一.xlsx"));
    }
};

QTEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
