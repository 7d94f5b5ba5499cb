#include "platform/office/PagePainter.h"
#include "platform/office/Pagination.h"
#include "platform/office/SheetPrinting.h"
#include "platform/office/TextFit.h"
#include "support/PaintedTexts.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

using namespace office;
using namespace Qt::Literals::StringLiterals;

namespace
{

constexpr double kDpi = 192;
constexpr double kScale = kDpi / 72; // pixels per point

CellRange at(const char* text)
{
    return *parseRange(text);
}

bool dark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 160;
}

// Runs of dark pixels along a vertical line at x, from y0 to y1.
int darkRuns(const QImage& image, int x, int y0, int y1)
{
    int runs = 0;
    bool in = false;
    for (int y = y0; y <= y1; ++y) {
        const bool d = dark(image, x, y);
        runs += d && !in;
        in = d;
    }
    return runs;
}

// Bounding box of dark pixels inside a rectangle (in pixels).
QRect inkBox(const QImage& image, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (dark(image, x, y))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// Centres (in points) of the runs of dark pixels along a vertical line.
QList<double> runCentres(const QImage& image, int x, int y0, int y1)
{
    QList<double> centres;
    int start = -1;
    for (int y = y0; y <= y1 + 1; ++y) {
        const bool d = y <= y1 && dark(image, x, y);
        if (d && start < 0)
            start = y;
        if (!d && start >= 0) {
            centres.append((start + y - 1) / 2.0 / kScale);
            start = -1;
        }
    }
    return centres;
}

QRect pixels(double left, double top, double width, double height)
{
    return QRect(int(left * kScale), int(top * kScale), int(width * kScale), int(height * kScale));
}

// Columns of 15 characters (125 px = 93.75 pt), rows of 30 pt, margins 36 pt.
void buildSheet(Sheet& s)
{
    s.setColumnWidth(1, 5, 15);
    s.setRowHeight(1, 5, 30);
    PageSetup& page = s.pageSetup();
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 36;
    s.setAllLines(at("A2:C4"), LineStyle::Thin);
    s.setOutline(at("A1:C5"), LineStyle::Double);
    s.merge(at("A1:C1"));
    s.setValue(at("A1:C1"), "宗");
    FormatPatch title;
    title.fontSize = 20;
    title.setHorizontal = true;
    title.horizontal = HAlign::Center;
    title.setVertical = true;
    title.vertical = VAlign::Center;
    s.applyFormat(at("A1:C1"), title);
    s.merge(at("E1:E5"));
    s.setValue(at("E1:E5"), "始祖公");
    FormatPatch stacked = title;
    stacked.fontSize = 16;
    stacked.setStacked = true;
    s.applyFormat(at("E1:E5"), stacked);
}

} // namespace

class TestPagePainter : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    // A long text that two pages print, as a volume description on every
    // page, is measured once; the pages look as they do from a fresh painter.
    void measuresATextOncePerFormatAndBox_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("shrink");
        QTest::addColumn<bool>("stacked");
        QTest::addColumn<bool>("merged");
        QTest::addColumn<float>("size");
        QTest::newRow("one line, spilling") << false << false << false << false << 14.f;
        QTest::newRow("one line, shrunk") << false << true << false << false << 14.f;
        QTest::newRow("wrapped") << true << false << false << false << 14.f;
        QTest::newRow("stacked") << false << false << true << true << 14.f;
        QTest::newRow("stacked, shrunk") << false << true << true << true << 14.f;
        QTest::newRow("stacked, wrapped") << true << false << true << true << 14.f;
        QTest::newRow("stacked, wrapped, many") << true << false << true << true << 4.f;
    }
    void measuresATextOncePerFormatAndBox()
    {
        QFETCH(bool, wrap);
        QFETCH(bool, shrink);
        QFETCH(bool, stacked);
        QFETCH(bool, merged);
        QFETCH(float, size);
        QString long_;
        for (int i = 0; i < 3000; ++i)
            long_ += QChar(0x5F20 + i % 40);
        const std::string text = long_.toStdString();
        Sheet s;
        s.setColumnWidth(1, 3, 12);
        s.setRowHeight(1, 60, 40);
        s.pageSetup().rowBreaks.insert(11);
        FormatPatch patch;
        patch.fontSize = size;
        patch.setWrap = wrap;
        patch.setShrink = shrink;
        patch.setStacked = stacked;
        for (const char* range : {"A2:A8", "A12:A18"}) {
            const CellRange cells = at(range);
            const CellRange target =
                merged ? cells : CellRange{cells.firstRow, 1, cells.firstRow, 1};
            if (merged)
                s.merge(target);
            s.setValue(target, text);
            s.applyFormat(target, patch);
        }
        const PagePainter painter(s);
        QCOMPARE(painter.pageCount(), 2);
        auto paint = [](const PagePainter& pages, int index) {
            QImage image(400, 600, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            p.scale(0.5, 0.5);
            pages.paintPage(p, index);
            return image;
        };
        paint(painter, 0);
        const int first = painter.textMeasurements();
        QVERIFY(first >= 1 && first <= 2); // a spilling line measures its width too
        const QImage second = paint(painter, 1);
        paint(painter, 0);
        QCOMPARE(painter.textMeasurements(), first);
        const PagePainter fresh(s);
        QCOMPARE(second, paint(fresh, 1));
        QVERIFY([&] { // something is printed
            for (int y = 0; y < second.height(); ++y)
                for (int x = 0; x < second.width(); ++x)
                    if (second.pixel(x, y) != qRgb(255, 255, 255))
                        return true;
            return false;
        }());
    }

    void paintsBordersMergedTitleAndStackedText()
    {
        Sheet s;
        buildSheet(s);
        const QImage image = renderPage(s, 0, kDpi);
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), qRound(kA4WidthPoints * kScale));
        const double col = 93.75;
        // Double frame on top of A1:C1, thin line between rows 2 and 3.
        const int x = int((36 + col * 0.5) * kScale);
        QCOMPARE(darkRuns(image, x, int(30 * kScale), int(42 * kScale)), 2);
        QCOMPARE(darkRuns(image, x, int((36 + 60 - 6) * kScale), int((36 + 60 + 6) * kScale)), 1);
        // No line inside the merged title: B1's left edge is blank in row 1.
        const int bLeft = int((36 + col) * kScale);
        QCOMPARE(darkRuns(image, bLeft, int((36 + 4) * kScale), int((36 + 26) * kScale)), 0);
        QCOMPARE(darkRuns(image, bLeft, int((36 + 34) * kScale), int((36 + 56) * kScale)), 1);
        // The title is centred in A1:C1.
        const QRect titleInk = inkBox(image, pixels(36 + 4, 36 + 3, 3 * col - 8, 24));
        QVERIFY(!titleInk.isEmpty());
        QVERIFY(qAbs(titleInk.center().x() - (36 + 1.5 * col) * kScale) < 4 * kScale);
        QVERIFY(qAbs(titleInk.center().y() - (36 + 15) * kScale) < 4 * kScale);
        // The stacked text stands in E1:E5, taller than wide, centred.
        const QRect stackInk = inkBox(image, pixels(36 + 4 * col + 2, 36 + 2, col - 4, 146));
        QVERIFY(!stackInk.isEmpty());
        QVERIFY2(stackInk.height() > 2 * stackInk.width(),
                 qPrintable(QStringLiteral("%1x%2").arg(stackInk.width()).arg(stackInk.height())));
        QVERIFY(qAbs(stackInk.center().x() - (36 + 4.5 * col) * kScale) < 3 * kScale);
        QVERIFY(qAbs(stackInk.center().y() - (36 + 75) * kScale) < 4 * kScale);
        // Nothing is printed in the margin.
        QVERIFY(inkBox(image, pixels(0, 0, 30, 800)).isEmpty());
    }

    // Lines of stacked and wrapped text stand as far apart as the requested
    // font's lines in Excel (14.25 pt at 12 pt for 宋体), whatever face draws
    // them: "一" is one horizontal stroke per line.
    void linesAreSpacedByTheRequestedFont_data()
    {
        QTest::addColumn<bool>("stacked");
        QTest::addColumn<double>("size");
        QTest::newRow("stacked, 12 pt") << true << 12.0;
        QTest::newRow("stacked, 16 pt") << true << 16.0;
        QTest::newRow("wrapped, 12 pt") << false << 12.0;
        QTest::newRow("wrapped, 16 pt") << false << 16.0;
    }
    void linesAreSpacedByTheRequestedFont()
    {
        QFETCH(bool, stacked);
        QFETCH(double, size);
        Sheet s;
        PageSetup& page = s.pageSetup();
        page.leftMargin = page.topMargin = 36;
        s.setColumnWidth(1, 1, 2.5 * size / 12); // room for one character a line
        s.setRowHeight(1, 1, 120);
        s.setValue(at("A1"), "一一一一");
        FormatPatch f;
        f.fontName = s.fontNameIndex("宋体");
        f.fontSize = float(size);
        f.setHorizontal = true;
        f.horizontal = HAlign::Center;
        f.setStacked = stacked;
        f.setWrap = !stacked;
        s.applyFormat(at("A1"), f);
        const QImage image = renderPage(s, 0, kDpi);
        const double centre = 36 + s.columnWidthPoints(1) / 2;
        const QList<double> strokes =
            runCentres(image, int(centre * kScale), int(38 * kScale), int(154 * kScale));
        QCOMPARE(strokes.size(), 4);
        for (int i = 1; i < strokes.size(); ++i)
            QVERIFY2(qAbs(strokes[i] - strokes[i - 1] - size * 14.25 / 12) < 0.5,
                     qPrintable(QStringLiteral("%1 -> %2").arg(strokes[i - 1]).arg(strokes[i])));
    }

    // Stacked text that may shrink also shrinks to its cell's width, so a name
    // in a narrow box never runs over the box's sides; text that fits keeps
    // its size.
    void stackedTextShrinksToTheCellWidth_data()
    {
        QTest::addColumn<double>("widthChars");
        QTest::addColumn<bool>("shrinks");
        QTest::newRow("narrower than a character") << 1.0 << true;
        QTest::newRow("room for a character") << 3.0 << false;
    }
    void stackedTextShrinksToTheCellWidth()
    {
        QFETCH(double, widthChars);
        QFETCH(bool, shrinks);
        Sheet s;
        PageSetup& page = s.pageSetup();
        page.leftMargin = page.topMargin = 36;
        s.setColumnWidth(2, 2, widthChars);
        s.setRowHeight(1, 1, 60);
        s.setValue(at("B1"), "远兰");
        FormatPatch f;
        f.fontName = s.fontNameIndex("华文中宋");
        f.fontSize = 11;
        f.setHorizontal = true;
        f.horizontal = HAlign::Center;
        f.setVertical = true;
        f.vertical = VAlign::Center;
        f.setStacked = true;
        f.setShrink = true;
        s.applyFormat(at("B1"), f);
        const QImage image = renderPage(s, 0, kDpi);
        const double left = 36 + s.columnWidthPoints(1);
        const double width = s.columnWidthPoints(2);
        const QRect ink = inkBox(image, pixels(left - 10, 36, width + 20, 60));
        QVERIFY(!ink.isEmpty());
        const double inkWidth = ink.width() / kScale;
        if (shrinks) {
            QVERIFY2(
                inkWidth < width - 2.5,
                qPrintable(QStringLiteral("ink %1 pt in a %2 pt cell").arg(inkWidth).arg(width)));
            QVERIFY(ink.left() > left * kScale && ink.right() < (left + width) * kScale);
        } else {
            QVERIFY2(inkWidth > 9, qPrintable(QStringLiteral("ink %1 pt").arg(inkWidth)));
        }
    }

    // A line that shrinks fits its cell whole, at the size the workbook
    // writer gives it: the face is set in whole points, so the shrunk size is
    // the largest whole one at which the line fits, not the nearest.
    void shrunkLineFitsItsCell_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("size"); // as drawn
        QTest::newRow("fits (5 em)") << u"├24张欧阳"_s << 12.0;
        QTest::newRow("8 em") << u"└24官德远司葛子"_s << 7.0;
        QTest::newRow("11 em") << u"—24东光欧官德远司葛子"_s << 5.0;
        QTest::newRow("12.5 em") << u"┯121欧阳司马上官德华远光"_s << 4.0;
    }
    void shrunkLineFitsItsCell()
    {
        QFETCH(QString, text);
        QFETCH(double, size);
        Sheet s;
        PageSetup& page = s.pageSetup();
        page.leftMargin = page.topMargin = 36;
        s.setColumnWidth(2, 3, 10); // 63.75 pt, as in a chart
        s.setValue(at("B1"), text.toStdString());
        s.setValue(at("C1"), "┯22张欧");
        FormatPatch f;
        f.fontName = s.fontNameIndex("宋体");
        f.fontSize = 12;
        f.setHorizontal = true;
        f.horizontal = HAlign::Left;
        f.setVertical = true;
        f.vertical = VAlign::Center;
        f.setShrink = true;
        s.applyFormat(at("B1:C1"), f);
        const double left = 36 + s.columnWidthPoints(1);
        const double right = left + s.columnWidthPoints(2);
        const double room = right - left - 3;
        QCOMPARE(shrunkLineSize(12, drawnLineWidth(text.toStdString(), "宋体", false, 12), room),
                 size);
        const QImage image = renderPage(s, 0, kDpi);
        const QRect ink = inkBox(image, pixels(left - 5, 36, right - left + 5, 14.25));
        QVERIFY(!ink.isEmpty());
        // Its last character ends inside the padding, not cut at the side.
        const double end = (ink.right() + 1) / kScale;
        const double drawnEnd =
            left + 1.5 + drawnLineWidth(text.toStdString(), "宋体", false, size);
        QVERIFY2(end <= right - 0.75 && end > drawnEnd - 1.5,
                 qPrintable(QStringLiteral("ink ends at %1 pt, the text at %2, the cell at %3")
                                .arg(end)
                                .arg(drawnEnd)
                                .arg(right)));
    }

    // The widest a line can be drawn, which lets the writer skip measuring
    // a line that fits at it, is never less than the painter's faces draw.
    void widestLineIsNeverNarrowerThanDrawn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("font");
        QTest::newRow("ideographs") << u"公讳德华字子光号远山"_s << u"宋体"_s;
        QTest::newRow("Extension B") << u"𠀀𠀁张𪚥"_s << u"华文中宋"_s;
        QTest::newRow("full-width forms") << u"（１２３）：，。！"_s << u"楷体"_s;
        QTest::newRow("Latin capitals") << u"WMWMW MOMW"_s << u"黑体"_s;
        QTest::newRow("digits and connectors") << u"┯121├24└—"_s << u"宋体"_s;
        QTest::newRow("Hangul and kana") << u"한국어かなカナ"_s << u"宋体"_s;
        QTest::newRow("a face by name") << u"WQ张氏宗谱"_s << u"Noto Sans CJK SC"_s;
    }
    void widestLineIsNeverNarrowerThanDrawn()
    {
        QFETCH(QString, text);
        QFETCH(QString, font);
        for (const double size : {5.0, 12.0, 30.0}) {
            const double drawn =
                drawnLineWidth(text.toStdString(), font.toStdString(), false, size);
            const double widest = widestLineEms(text.toStdString()) * drawnFontSize(size);
            QVERIFY2(
                drawn <= widest + 1e-6,
                qPrintable(
                    QStringLiteral("%1 pt: drawn %2, widest %3").arg(size).arg(drawn).arg(widest)));
        }
    }

    // A centred line taller than its row (a chart's generation heading)
    // stands with its em box in the row's middle, as the spreadsheet
    // programs print it: past top and bottom alike, never past one side by
    // more than half the difference. A line that fits keeps its place.
    void centredLineTallerThanItsRowStandsInItsMiddle_data()
    {
        QTest::addColumn<QString>("font");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("height");
        QTest::newRow("12 pt in 11.25") << u"宋体"_s << 12.0 << 11.25;
        QTest::newRow("16 pt in 12") << u"华文中宋"_s << 16.0 << 12.0;
        QTest::newRow("12 pt in 14.25") << u"宋体"_s << 12.0 << 14.25;
    }
    void centredLineTallerThanItsRowStandsInItsMiddle()
    {
        QFETCH(QString, font);
        QFETCH(double, size);
        QFETCH(double, height);
        Sheet s;
        PageSetup& page = s.pageSetup();
        page.leftMargin = page.topMargin = 36;
        s.setColumnWidth(2, 2, 10);
        s.setRowHeight(1, 1, height);
        s.setValue(at("B1"), "廿一世");
        FormatPatch f;
        f.fontName = s.fontNameIndex(font.toStdString());
        f.fontSize = size;
        f.setHorizontal = true;
        f.horizontal = HAlign::Center;
        f.setVertical = true;
        f.vertical = VAlign::Center;
        s.applyFormat(at("B1"), f);
        const auto painted = testsupport::paintedTexts(s, 0);
        QCOMPARE(painted.size(), std::size_t(1));
        const double top = painted[0].origin.y() - 0.88 * size;
        const double bottom = painted[0].origin.y() + 0.12 * size;
        const double over = std::max(0.0, size - height) / 2 + 0.05;
        QVERIFY2(top >= 36 - over && bottom <= 36 + height + over,
                 qPrintable(QStringLiteral("em box %1-%2 pt, row 36-%3 pt")
                                .arg(top)
                                .arg(bottom)
                                .arg(36 + height)));
    }

    // A stacked description far taller than its cell (a volume description
    // printed beside every page) shrinks to the smallest size and shows the
    // middle of its text inside the cell; the characters out of sight change
    // nothing on the page, whatever they are.
    void longStackedTextShowsWhatIsInSight()
    {
        auto render = [](const QString& hidden) {
            Sheet s;
            PageSetup& page = s.pageSetup();
            page.leftMargin = page.topMargin = 36;
            s.setColumnWidth(2, 2, 4);
            s.setRowHeight(1, 1, 120);
            QString text;
            for (int i = 0; i < 6000; ++i)
                text += hidden.at(i % hidden.size());
            // The middle, all that shows.
            for (int i = 0; i < 400; ++i)
                text += QStringLiteral("张氏宗谱第一卷世系源流").at(i % 11);
            for (int i = 0; i < 6000; ++i)
                text += hidden.at((i * 7) % hidden.size());
            s.setValue(at("B1"), text.toStdString());
            FormatPatch f;
            f.fontName = s.fontNameIndex("华文中宋");
            f.fontSize = 16;
            f.setHorizontal = true;
            f.horizontal = HAlign::Center;
            f.setVertical = true;
            f.vertical = VAlign::Center;
            f.setStacked = true;
            f.setShrink = true;
            s.applyFormat(at("B1"), f);
            const double left = 36 + s.columnWidthPoints(1);
            const QRect cell = pixels(left, 36, s.columnWidthPoints(2), 120);
            return std::pair(renderPage(s, 0, kDpi), cell);
        };
        const auto [ideographs, cell] = render(QStringLiteral("德华正林远兰乐善好施一生勤俭"));
        // Characters of one point are grey at most: any mark counts.
        QRect ink;
        const QRect around = cell.adjusted(-20, -20, 20, 20);
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                if (qGray(ideographs.pixel(x, y)) < 250)
                    ink = ink.united(QRect(x, y, 1, 1));
        QVERIFY(!ink.isEmpty());
        QVERIFY2(cell.adjusted(-2, -2, 2, 2).contains(ink),
                 qPrintable(QStringLiteral("ink %1,%2 %3x%4")
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())));
        const auto [latin, sameCell] = render(QStringLiteral("WiM mw"));
        QCOMPARE(sameCell, cell);
        QCOMPARE(latin, ideographs);
    }

    // The outer strokes of a double frame meet in full corners.
    // Columns of many stacked characters, as the side column of a
    // five-generation page prints its volume description, paint as they
    // always have: the page equals the one kept beside the test. The short
    // columns and names of the page around them are painted too.
    void stackedColumnsPaintAsBefore()
    {
        Sheet s;
        PageSetup& page = s.pageSetup();
        page.leftMargin = page.topMargin = 36;
        s.setColumnWidth(1, 1, 4.38);
        s.setColumnWidth(2, 10, 3.43);
        s.setRowHeight(1, 1, 40);
        s.setRowHeight(2, 6, 138);
        QString description, column, title;
        for (int i = 0; i < 32767; ++i)
            description += QChar(0x4E00 + i * 7 % 20000);
        for (int i = 0; i < 30; ++i)
            column += QStringLiteral("张氏宗谱第一卷世系源流").at(i % 11);
        for (int i = 0; i < 6; ++i)
            title += QStringLiteral("德华正林远兰").at(i);
        FormatPatch f;
        f.fontName = s.fontNameIndex("华文中宋");
        f.fontSize = 16;
        f.setHorizontal = true;
        f.horizontal = HAlign::Center;
        f.setVertical = true;
        f.vertical = VAlign::Center;
        f.setStacked = true;
        f.setShrink = true;
        s.setValue(at("A4"), description.toStdString());
        s.applyFormat(at("A4"), f);
        s.setValue(at("A5"), column.toStdString()); // shrinks, every character in sight
        s.applyFormat(at("A5"), f);
        FormatPatch lines = f;
        lines.setShrink = false;
        lines.vertical = VAlign::Top;
        for (int c = 2; c <= 8; ++c) {
            const CellRange cell{2, c, 2, c};
            s.setValue(cell, (c % 2 ? title : column).toStdString()); // cut at the bottom
            s.applyFormat(cell, lines);
        }
        const QImage image = renderPage(s, 0, 96);
        const QString kept = qEnvironmentVariable("ZONGPU_SOURCE_DIR") +
                             QStringLiteral("/tests/data/office/stacked-columns.png");
        const QImage before = QImage(kept).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!before.isNull());
        const QImage now = image.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(now.size(), before.size());
        // Where the glyphs of one-point characters overlap, their blending
        // may round one level of grey the other way.
        int differ = 0;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x) {
                const QRgb a = now.pixel(x, y), b = before.pixel(x, y);
                const int most =
                    std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
                QVERIFY2(most <= 1, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                differ += most > 0;
            }
        QVERIFY2(differ <= 20, qPrintable(QString::number(differ)));
    }

    void doubleFrameCornersAreClosed()
    {
        Sheet s;
        PageSetup& page = s.pageSetup();
        page.leftMargin = page.topMargin = 36;
        s.setOutline(at("B2:C4"), LineStyle::Double);
        const QImage image = renderPage(s, 0, kDpi);
        const QRect frame = inkBox(image, pixels(36 + 50, 36 + 10, 120, 50));
        QVERIFY(!frame.isEmpty());
        QVERIFY(dark(image, frame.left(), frame.top()));
        QVERIFY(dark(image, frame.right(), frame.top()));
        QVERIFY(dark(image, frame.left(), frame.bottom()));
        QVERIFY(dark(image, frame.right(), frame.bottom()));
        // The frame keeps its size: outer strokes 0.75 pt outside the grid line.
        QVERIFY(qAbs(frame.left() / kScale - (36 + 54 - 0.75 - 0.375)) < 0.5);
    }

    // Pages framed one right under the other share the line between them;
    // each page closes its own frame's corners on it, whatever the next
    // page's frame does beyond the page.
    void framesOfStackedPagesAreClosed_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("first page, bottom corners") << 0;
        QTest::newRow("second page, top corners") << 1;
    }
    void framesOfStackedPagesAreClosed()
    {
        QFETCH(int, index);
        Sheet s;
        PageSetup& page = s.pageSetup();
        page.leftMargin = page.topMargin = 36;
        s.setOutline(at("A1:C3"), LineStyle::Double);
        s.setOutline(at("A4:C6"), LineStyle::Double);
        page.rowBreaks.insert(4);
        QCOMPARE(Pagination(s).pageCount(), 2);
        const QImage image = renderPage(s, index, kDpi);
        const QRect frame = inkBox(image, pixels(36 - 10, 36 - 10, 3 * 54 + 20, 3 * 14.25 + 20));
        QVERIFY(!frame.isEmpty());
        QVERIFY(dark(image, frame.left(), frame.top()));
        QVERIFY(dark(image, frame.right(), frame.top()));
        QVERIFY(dark(image, frame.left(), frame.bottom()));
        QVERIFY(dark(image, frame.right(), frame.bottom()));
        // The inner strokes meet too: the inner corner is 1.5 pt inside the outer one.
        const int inset = qRound(2 * 0.75 * kScale);
        const int y = index == 0 ? frame.bottom() - inset : frame.top() + inset;
        QVERIFY(dark(image, frame.left() + inset, y));
        QVERIFY(dark(image, frame.right() - inset, y));
    }

    void longTextSpillsOverEmptyNeighbours_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("neighbourFull");
        QTest::addColumn<bool>("spillsRight");
        QTest::addColumn<bool>("spillsLeft");
        QTest::newRow("general, empty neighbour") << int(HAlign::General) << false << true << false;
        QTest::newRow("general, full neighbour") << int(HAlign::General) << true << false << false;
        QTest::newRow("right aligned") << int(HAlign::Right) << false << false << true;
        QTest::newRow("centred") << int(HAlign::Center) << false << true << true;
    }
    void longTextSpillsOverEmptyNeighbours()
    {
        QFETCH(int, alignment);
        QFETCH(bool, neighbourFull);
        QFETCH(bool, spillsRight);
        QFETCH(bool, spillsLeft);
        Sheet s;
        PageSetup& page = s.pageSetup();
        page.leftMargin = page.topMargin = 36;
        s.setValue(at("C2"), "一二三四五六七八九十一二三四五六七八九十");
        FormatPatch align;
        align.setHorizontal = true;
        align.horizontal = HAlign(alignment);
        s.applyFormat(at("C2"), align);
        s.setValue(at("E2"), "");
        if (neighbourFull)
            s.setValue(at("D2"), "。");
        const QImage image = renderPage(s, 0, kDpi);
        const double col = 54; // 72 px default columns
        const QRect ink = inkBox(image, pixels(36, 36 + 14.25, 5 * col, 14.25));
        QVERIFY(!ink.isEmpty());
        QCOMPARE(ink.right() > (36 + 3 * col + 16) * kScale, spillsRight);
        QCOMPARE(ink.left() < (36 + 2 * col) * kScale, spillsLeft);
    }

    // A text in the last used column runs on over the empty paper beyond it.
    void longTextSpillsPastTheLastUsedColumn()
    {
        Sheet s;
        PageSetup& page = s.pageSetup();
        page.leftMargin = page.topMargin = 36;
        s.setValue(at("C2"), "一二三四五六七八九十一二三四五六七八九十");
        const QImage image = renderPage(s, 0, kDpi);
        const double col = 54;
        const QRect ink = inkBox(image, pixels(36, 36 + 14.25, 8 * col, 14.25));
        QVERIFY(!ink.isEmpty());
        QVERIFY(ink.right() > (36 + 4 * col) * kScale);
    }

    // A sheet printed to the paper's width is painted at its print scale,
    // from the margins' top-left corner, and a scaled page holds more rows.
    void paintsAtThePrintScale_data()
    {
        QTest::addColumn<bool>("fit");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("rowsOnFirstPage");
        QTest::newRow("at full size") << false << 1.0 << 28;
        // 480 pt of columns on 495.28 pt of paper: 96 %; 700 / 0.96 pt hold 29 rows.
        QTest::newRow("printed to the paper's width") << true << 0.96 << 29;
    }
    void paintsAtThePrintScale()
    {
        QFETCH(bool, fit);
        QFETCH(double, scale);
        QFETCH(int, rowsOnFirstPage);
        Sheet s;
        PageSetup& page = s.pageSetup();
        page.leftMargin = page.rightMargin = 50;
        page.topMargin = page.bottomMargin = (kA4HeightPoints - 700) / 2;
        page.fitToPageWidth = fit;
        s.setColumnWidth(1, 16, 4.36); // 40 px, 30 pt each
        s.setRowHeight(1, 60, 25);
        s.setValue(at("A60"), "末");
        s.setOutline(at("A1:P2"), LineStyle::Thin);
        const PagePainter painter(s);
        QCOMPARE(painter.pagination().scale(), scale);
        QCOMPARE(painter.pagination().page(0).lastRow, rowsOnFirstPage);
        const QImage image = renderPage(s, 0, kDpi);
        const QRect frame = inkBox(image, pixels(40, page.topMargin - 10, 515, 70));
        QVERIFY(!frame.isEmpty());
        QVERIFY(qAbs(frame.left() / kScale - 50) < 1);
        QVERIFY2(qAbs(frame.right() / kScale - (50 + 480 * scale)) < 1,
                 qPrintable(QString::number(frame.right() / kScale)));
        QVERIFY(qAbs(frame.bottom() / kScale - (page.topMargin + 50 * scale)) < 1);
    }

    void paginatesLikeExcel_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("breakRow");
        QTest::addColumn<double>("columnWidth");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("secondPageFirstRow");
        QTest::newRow("exactly one page") << 28 << 0 << 10.0 << 1 << 0;
        QTest::newRow("one page plus one row") << 29 << 0 << 10.0 << 2 << 29;
        QTest::newRow("manual break") << 20 << 11 << 10.0 << 2 << 11;
        QTest::newRow("two columns bands, down then across") << 29 << 0 << 30.0 << 4 << 29;
    }
    void paginatesLikeExcel()
    {
        QFETCH(int, rows);
        QFETCH(int, breakRow);
        QFETCH(double, columnWidth);
        QFETCH(int, pages);
        QFETCH(int, secondPageFirstRow);
        Sheet s;
        // 28 rows of 25 pt fill a printable height of exactly 700 pt.
        const double margin = (kA4HeightPoints - 700) / 2;
        s.pageSetup().topMargin = s.pageSetup().bottomMargin = margin;
        s.setRowHeight(1, rows, 25);
        s.setColumnWidth(1, 3, columnWidth);
        s.setValue({1, 1, rows, 3}, "字");
        if (breakRow)
            s.pageSetup().rowBreaks.insert(breakRow);
        const Pagination pagination(s);
        QCOMPARE(pagination.pageCount(), pages);
        if (pages > 1)
            QCOMPARE(pagination.page(1).firstRow, secondPageFirstRow);
        // Every cell is on exactly one page, and pages keep within the paper.
        int cells = 0;
        for (int i = 0; i < pages; ++i) {
            const CellRange p = pagination.page(i);
            cells += int(p.cellCount());
            double height = 0;
            for (int r = p.firstRow; r <= p.lastRow; ++r)
                height += s.rowLayoutHeight(r);
            double width = 0;
            for (int c = p.firstColumn; c <= p.lastColumn; ++c)
                width += s.columnWidthPoints(c);
            QVERIFY(height <= pagination.printableArea().height() + 1e-6);
            QVERIFY(width <= pagination.printableArea().width() + 1e-6);
        }
        QCOMPARE(cells, rows * 3);
    }

    // Rows are laid out in whole pixels as in Excel: 136 rows of 5.2 pt take
    // 714 pt (7 px each), not 707.2.
    void rowsAreLaidOutInWholePixels_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("rowsOnFirstPage");
        QTest::newRow("5.2 pt counts as 5.25") << 5.2 << 136;
        QTest::newRow("5.25 pt") << 5.25 << 136;
        QTest::newRow("10 pt counts as 9.75") << 10.0 << 73;
        QTest::newRow("default 14.25 pt") << 14.25 << 50;
    }
    void rowsAreLaidOutInWholePixels()
    {
        QFETCH(double, height);
        QFETCH(int, rowsOnFirstPage);
        Sheet s;
        const double printable = 714;
        s.pageSetup().topMargin = s.pageSetup().bottomMargin = (kA4HeightPoints - printable) / 2;
        s.setRowHeight(1, 300, height);
        s.setValue({300, 1, 300, 1}, "末");
        const Pagination pagination(s);
        QCOMPARE(pagination.page(0).lastRow, rowsOnFirstPage);
        QCOMPARE(pagination.page(1).firstRow, rowsOnFirstPage + 1);
        // Row tops run on the same heights.
        QCOMPARE(s.rowTop(rowsOnFirstPage + 1), rowsOnFirstPage * s.rowLayoutHeight(1));
        QCOMPARE(s.rowAt(s.rowTop(rowsOnFirstPage + 1)), rowsOnFirstPage + 1);
        QCOMPARE(s.rowTop(302), s.rowTop(301) + kDefaultRowHeight);
    }

    // Pages run on past a worksheet's last row, manual breaks included, and
    // the last one paints its cells.
    void pagesRunOnPastAWorksheetsLastRow()
    {
        Sheet s;
        const double printable = 714; // 50 rows of 14.25 pt
        s.pageSetup().topMargin = s.pageSetup().bottomMargin = (kA4HeightPoints - printable) / 2;
        const int breakRow = kMaxRows + 11;
        const int last = kMaxRows + 30;
        s.pageSetup().rowBreaks.insert(breakRow);
        s.setValue({1, 1, 1, 1}, "首");
        s.setValue({last, 1, last, 1}, "末");
        const Pagination pagination(s);
        // Pages of 50 rows up to the break at 1,048,587, which starts the last.
        const int pages = (breakRow - 2) / 50 + 2;
        QCOMPARE(pagination.pageCount(), pages);
        QCOMPARE(pagination.page(pages - 2).lastRow, breakRow - 1);
        QCOMPARE(pagination.page(pages - 1), (CellRange{breakRow, 1, last, 1}));
        const QImage image = renderPage(s, pages - 1, kDpi);
        QVERIFY(!image.isNull());
        const QRectF area = pagination.printableArea();
        const double top = area.top() + (last - breakRow) * kDefaultRowHeight;
        QVERIFY(!inkBox(image, pixels(area.left(), top, s.columnWidthPoints(1), kDefaultRowHeight))
                     .isEmpty());
        QVERIFY(
            inkBox(image, pixels(area.left(), area.top(), s.columnWidthPoints(1), top - area.top()))
                .isEmpty());
    }

    void landscapePaperAndPdf()
    {
        QTemporaryDir dir;
        Sheet s;
        buildSheet(s);
        s.pageSetup().orientation = Orientation::Landscape;
        s.setValue(at("A60"), "末");
        const Pagination pagination(s);
        QCOMPARE(pagination.paperSize(), QSizeF(kA4HeightPoints, kA4WidthPoints));
        QCOMPARE(renderPage(s, 0, 72).width(), qRound(kA4HeightPoints));
        QVERIFY(renderPage(s, pagination.pageCount(), 72).isNull());
        const QString pdf = dir.filePath(QStringLiteral("页.pdf"));
        std::string error;
        QVERIFY2(writePdf(s, pdf, &error), error.c_str());
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(int(bytes.count("/Type /Page") - bytes.count("/Type /Pages")),
                 pagination.pageCount());
    }
};

QTEST_MAIN(TestPagePainter)
#include "tst_pagepainter.moc"
