#include "platform/office/SheetPrinting.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/PreviewLayout.h"
#include "platform/ui/PrintPreviewDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <map>
#include <set>

using namespace office;

namespace
{

// Pages that remember which of them were painted; every third page is
// landscape.
class CountingPages : public ui::PreviewDocument
{
  public:
    explicit CountingPages(int count) : m_count(count) {}
    int pageCount() const override { return m_count; }
    QSizeF paperSize(int index) const override
    {
        return index % 3 == 2 ? QSizeF(kA4HeightPoints, kA4WidthPoints)
                              : QSizeF(kA4WidthPoints, kA4HeightPoints);
    }
    void paintPage(QPainter& painter, int index) const override
    {
        painted.insert(index);
        ++paints;
        const QPaintDevice* device = painter.device();
        const double ratio = device->devicePixelRatioF();
        lastPaintedSize = QSize(qRound(device->width() / ratio), qRound(device->height() / ratio));
        painter.drawText(QPointF(72, 72), QString::number(index + 1));
    }
    mutable std::set<int> painted;
    mutable int paints = 0;
    mutable QSize lastPaintedSize; // of the image the last page was painted into

  private:
    int m_count;
};

// Runs `act` on the preview once it is shown and painted, then closes it.
void whileShown(const std::function<void(ui::PrintPreviewDialog*)>& act)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* dialog = qobject_cast<ui::PrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->view()->viewport()->repaint();
        act(dialog);
        dialog->close();
    });
    poll->start();
}

int pdfPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = file.readAll();
    return int(pdf.count("/Type /Page") - pdf.count("/Type /Pages"));
}

// Paper sizes of a PDF's pages in whole points.
std::set<std::pair<int, int>> pdfPaperSizes(const QString& path)
{
    QFile file(path);
    std::set<std::pair<int, int>> sizes;
    if (!file.open(QIODevice::ReadOnly))
        return sizes;
    const QString pdf = QString::fromLatin1(file.readAll());
    static const QRegularExpression box(
        QStringLiteral(R"(/MediaBox \[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])"));
    for (auto it = box.globalMatch(pdf); it.hasNext();) {
        const auto m = it.next();
        sizes.insert({qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble())});
    }
    return sizes;
}

} // namespace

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
        bool wide = !landscape;
        QString title;
        whileShown([&](ui::PrintPreviewDialog* dialog) {
            pages = dialog->view()->pageCount();
            const QSizeF paper = dialog->view()->paperSize(0);
            wide = paper.width() > paper.height();
            title = dialog->windowTitle();
        });
        showPrintPreview(sheet, QStringLiteral("卷零一.xlsx"));
        QCOMPARE(pages, expected);
        QCOMPARE(wide, landscape);
        QCOMPARE(title, QStringLiteral("卷零一.xlsx"));
    }

    // A workbook's sheets are shown one after the other.
    void showsEverySheetInOrder()
    {
        Workbook book(2);
        book.sheet(1)->setValue({1, 1, 80, 2}, "名");
        book.sheet(1)->setRowHeight(1, 80, 20);
        book.sheet(2)->setValue({1, 1, 1, 1}, "名");
        book.sheet(2)->pageSetup().orientation = Orientation::Landscape;
        int pages = -1;
        bool lastWide = false;
        whileShown([&](ui::PrintPreviewDialog* dialog) {
            pages = dialog->view()->pageCount();
            const QSizeF paper = dialog->view()->paperSize(pages - 1);
            lastWide = paper.width() > paper.height();
        });
        showPrintPreview(book, QStringLiteral("卷零一.xlsx"));
        QCOMPARE(pages, 4);
        QVERIFY(lastWide);
    }

    // A long document opens on its first page having painted only what is
    // in sight; paging and jumping paint the pages then shown.
    void paintsOnlyThePagesInSight()
    {
        CountingPages pages(25000);
        whileShown([&](ui::PrintPreviewDialog* dialog) {
            auto* view = dialog->view();
            QCOMPARE(view->pageCount(), 25000);
            QCOMPARE(view->currentPage(), 0);
            QVERIFY(pages.painted.count(0));
            QVERIFY2(pages.painted.size() <= 3, qPrintable(QString::number(pages.painted.size())));

            auto* next = dialog->findChild<QPushButton*>(QStringLiteral("nextPage"));
            auto* previous = dialog->findChild<QPushButton*>(QStringLiteral("previousPage"));
            auto* number = dialog->findChild<QSpinBox*>(QStringLiteral("pageNumber"));
            QVERIFY(!previous->isEnabled());
            QTest::mouseClick(next, Qt::LeftButton);
            view->viewport()->repaint();
            QCOMPARE(view->currentPage(), 1);
            QCOMPARE(number->value(), 2);
            QVERIFY(pages.painted.count(1));

            number->setValue(20000);
            view->viewport()->repaint();
            QCOMPARE(view->currentPage(), 19999);
            QVERIFY(pages.painted.count(19999));
            QVERIFY2(pages.painted.size() <= 8, qPrintable(QString::number(pages.painted.size())));

            // Pages already shown are not painted again when shown again.
            const int paints = pages.paints;
            view->viewport()->repaint();
            QCOMPARE(pages.paints, paints);

            number->setValue(25000);
            view->viewport()->repaint();
            QCOMPARE(view->currentPage(), 24999);
            QVERIFY(!next->isEnabled());
        });
        ui::dialogs().printPreview(QStringLiteral("长卷.xlsx"), pages);
    }

    // Each percentage of the zoom box repaints the pages at that size and keeps the page
    // that was in sight; the fits come back from any of them.
    void zoomStepsRepaintAtTheirSize()
    {
        CountingPages pages(6);
        whileShown([&](ui::PrintPreviewDialog* dialog) {
            auto* view = dialog->view();
            auto* zoom = dialog->findChild<QComboBox*>(QStringLiteral("zoom"));
            QVERIFY(zoom);
            dialog->findChild<QSpinBox*>(QStringLiteral("pageNumber"))->setValue(4);
            view->viewport()->repaint();
            QCOMPARE(view->currentPage(), 3);
            const double pointsWide = view->paperSize(3).width();
            const double pixelsPerPointAt100 = dialog->logicalDpiX() / 72.0;
            std::map<int, int> widthAt;
            for (int percent : {50, 75, 100, 150, 200, 100, 50}) {
                const int item = zoom->findText(QStringLiteral("%1%").arg(percent));
                QVERIFY(item >= 0);
                zoom->setCurrentIndex(item);
                Q_EMIT zoom->activated(item);
                view->viewport()->repaint();
                QCOMPARE(view->currentPage(), 3);
                QCOMPARE(view->scale(), percent / 100.0 * pixelsPerPointAt100);
                const int expected = qRound(pointsWide * view->scale());
                QVERIFY2(std::abs(pages.lastPaintedSize.width() - expected) <= 1,
                         qPrintable(QStringLiteral("%1%: %2 px, expected %3")
                                        .arg(percent)
                                        .arg(pages.lastPaintedSize.width())
                                        .arg(expected)));
                widthAt[percent] = pages.lastPaintedSize.width();
            }
            QVERIFY(std::abs(widthAt[50] * 2 - widthAt[100]) <= 2);
            QVERIFY(std::abs(widthAt[200] - widthAt[100] * 2) <= 2);

            const int fitWidth = zoom->findText(QStringLiteral("适合宽度"));
            zoom->setCurrentIndex(fitWidth);
            Q_EMIT zoom->activated(fitWidth);
            view->viewport()->repaint();
            QCOMPARE(view->currentPage(), 3);
            QVERIFY(pages.lastPaintedSize.width() != widthAt[50]);
        });
        ui::dialogs().printPreview(QStringLiteral("缩放.xlsx"), pages);
    }

    // A sheet longer than a worksheet is shown to its last page.
    void reachesTheLastPagePastAWorksheetsLastRow()
    {
        Sheet sheet;
        sheet.setValue({1, 1, 1, 1}, "首");
        sheet.setValue({kMaxRows + 100, 1, kMaxRows + 100, 1}, "末");
        const Pagination pagination(sheet);
        const int expected = pagination.pageCount();
        QVERIFY(pagination.page(expected - 1).firstRow > kMaxRows);
        int pages = -1;
        int current = -1;
        whileShown([&](ui::PrintPreviewDialog* dialog) {
            auto* view = dialog->view();
            pages = view->pageCount();
            dialog->findChild<QSpinBox*>(QStringLiteral("pageNumber"))->setValue(pages);
            view->viewport()->repaint();
            current = view->currentPage();
        });
        showPrintPreview(sheet, QStringLiteral("长卷.xlsx"));
        QCOMPARE(pages, expected);
        QCOMPARE(current, expected - 1);
    }

    // The PDF export writes every page on its own paper.
    void exportsEveryPageToPdf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("长卷.pdf"));
        CountingPages pages(5);
        bool written = false;
        whileShown([&](ui::PrintPreviewDialog* dialog) { written = dialog->exportPdf(path); });
        ui::dialogs().printPreview(QStringLiteral("长卷.xlsx"), pages);
        QVERIFY(written);
        QCOMPARE(pdfPages(path), 5);
        QCOMPARE(pages.painted, (std::set<int>{0, 1, 2, 3, 4}));
        QCOMPARE(pdfPaperSizes(path), (std::set<std::pair<int, int>>{{595, 842}, {842, 595}}));
    }

    // The window fits the screen's free area, frame included.
    void windowFitsTheScreen_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::newRow("1366 x 768 with a task bar") << QSize(1366, 728);
        QTest::newRow("1366 x 768") << QSize(1366, 768);
        QTest::newRow("1024 x 600") << QSize(1024, 570);
        QTest::newRow("1920 x 1080") << QSize(1920, 1040);
    }
    void windowFitsTheScreen()
    {
        QFETCH(QSize, available);
        const QSize size = ui::previewWindowSize(available);
        QVERIFY(size.width() + 16 <= available.width());
        QVERIFY(size.height() + 40 <= available.height());
        QVERIFY(size.height() >= std::min(available.height() - 40, 800));
    }

    void stripFindsThePageAtAHeight_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("page");
        // Pages 100, 50 and 100 px high at 12, 124 and 186, 12 px apart.
        QTest::newRow("above the first") << 0 << 0;
        QTest::newRow("inside the first") << 50 << 0;
        QTest::newRow("gap after the first") << 115 << 1;
        QTest::newRow("top of the second") << 124 << 1;
        QTest::newRow("gap after the second") << 180 << 2;
        QTest::newRow("inside the last") << 200 << 2;
        QTest::newRow("past the end") << 5000 << 2;
    }
    void stripFindsThePageAtAHeight()
    {
        QFETCH(int, y);
        QFETCH(int, page);
        const ui::PageStrip strip({QSizeF(50, 100), QSizeF(100, 50), QSizeF(50, 100)}, 1);
        QCOMPARE(strip.top(1), 124);
        QCOMPARE(strip.top(2), 186);
        QCOMPARE(strip.pageSize(1), QSize(100, 50));
        QCOMPARE(strip.width(), 124);
        QCOMPARE(strip.height(), 298);
        QCOMPARE(strip.pageAt(y), page);
    }
};

QTEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
