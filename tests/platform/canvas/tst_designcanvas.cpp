#include "platform/canvas/DesignCanvas.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QtTest>

using canvas::DesignCanvas;

class TestDesignCanvas : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void shapesKeepTheirIdsAndBounds()
    {
        DesignCanvas c;
        QCOMPARE(c.newestShapeId(), 0);
        const int box = c.addShape(DesignCanvas::TextBox);
        const int bar = c.addShape(DesignCanvas::HorizontalLine);
        const int drop = c.addShape(DesignCanvas::VerticalLine);
        QCOMPARE(c.shapeIds(), (QList<int>{box, bar, drop}));
        QCOMPARE(c.newestShapeId(), drop);
        c.setShapeBounds(box, 100, 195, 48, 155);
        c.setShapeText(box, QStringLiteral("张\r\n \r\n三"));
        QCOMPARE(c.shapeBounds(box), QRect(100, 195, 48, 155));
        QCOMPARE(c.shapeText(box), QStringLiteral("张\n \n三"));
        c.setShapeText(bar, QStringLiteral("ignored"));
        QCOMPARE(c.shapeText(bar), QString());
        c.deleteShape(bar);
        QCOMPARE(c.shapeIds(), (QList<int>{box, drop}));
        c.deleteShape(drop);
        QCOMPARE(c.newestShapeId(), box);
        const int added = c.addShape(DesignCanvas::TextBox);
        QVERIFY(added > drop);
        QCOMPARE(c.newestShapeId(), added);
    }

    void move_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("up") << 1 << QPoint(10, 9);
        QTest::newRow("down") << 2 << QPoint(10, 11);
        QTest::newRow("left") << 3 << QPoint(9, 10);
        QTest::newRow("right") << 4 << QPoint(11, 10);
        QTest::newRow("unknown") << 7 << QPoint(10, 10);
    }
    void move()
    {
        QFETCH(int, direction);
        QFETCH(QPoint, topLeft);
        DesignCanvas c;
        const int id = c.addShape(DesignCanvas::TextBox);
        c.setShapeBounds(id, 10, 10, 5, 5);
        c.moveShape(id, direction);
        QCOMPARE(c.shapeBounds(id).topLeft(), topLeft);
    }

    void shapeNumberStacksShapes()
    {
        DesignCanvas c;
        const int low = c.addShape(DesignCanvas::TextBox);
        const int high = c.addShape(DesignCanvas::TextBox);
        c.setShapeBounds(low, 0, 0, 10, 10);
        c.setShapeBounds(high, 0, 0, 10, 10);
        QCOMPARE(c.shapeNumber(low), 0);
        c.setShapeNumber(low, 100);
        QCOMPARE(c.shapeNumber(low), 100);
        c.selectShape(low);
        QVERIFY(c.scene()->items(QPointF(5, 5)).first()->isSelected()); // drawn on top
        c.setShapeNumber(999, 5); // unknown id: nothing happens
        QCOMPARE(c.shapeNumber(999), 0);
    }

    void clearAndZoom()
    {
        DesignCanvas c;
        for (int i = 0; i < 5; ++i)
            c.addShape(DesignCanvas::TextBox);
        c.selectShape(c.shapeIds().at(1));
        QCOMPARE(c.selectedShapeIds().size(), 1);
        c.clearShapes();
        QVERIFY(c.shapeIds().isEmpty());
        c.setZoomPercent(80);
        QCOMPARE(c.zoomPercent(), 80);
        QCOMPARE(c.transform().m11(), 0.8);
        c.setZoomPercent(0);
        QCOMPARE(c.zoomPercent(), 80);
    }

    // Text boxes start with a black border, lines with none; colours given
    // to one shape leave the others as they were.
    void shapesKeepTheirOwnColours()
    {
        DesignCanvas c;
        const int first = c.addShape(DesignCanvas::TextBox);
        const int second = c.addShape(DesignCanvas::TextBox);
        const int line = c.addShape(DesignCanvas::VerticalLine);
        const int other = c.addShape(DesignCanvas::HorizontalLine);
        auto item = [&c](int id) {
            c.selectShape(id);
            auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(c.scene()->selectedItems().first());
            rect->setSelected(false);
            return rect;
        };
        QCOMPARE(item(first)->pen().color(), QColor(Qt::black));
        QCOMPARE(item(line)->pen().style(), Qt::NoPen);
        QCOMPARE(item(other)->pen().style(), Qt::NoPen);
        c.setShapeBorder(first, Qt::red);
        c.setShapeColour(first, Qt::yellow);
        c.setShapeColour(line, Qt::blue);
        QCOMPARE(item(first)->pen().color(), QColor(Qt::red));
        QCOMPARE(item(first)->pen().style(), Qt::SolidLine);
        QCOMPARE(item(first)->brush().color(), QColor(Qt::yellow));
        QCOMPARE(item(second)->pen().color(), QColor(Qt::black));
        QCOMPARE(item(second)->brush().color(), QColor(Qt::white));
        QCOMPARE(item(line)->brush().color(), QColor(Qt::blue));
        QCOMPARE(item(line)->pen().style(), Qt::NoPen);
        c.setShapeBorder(other, Qt::red);
        QCOMPARE(item(other)->pen().color(), QColor(Qt::red));
        QCOMPARE(item(line)->pen().style(), Qt::NoPen);
    }

    // A scene's area only grows: after clearing, a small drawing is not left
    // in the wide empty area of an earlier one.
    void clearingFitsTheAreaToTheNextDrawing()
    {
        DesignCanvas c;
        c.setShapeBounds(c.addShape(DesignCanvas::TextBox), 3000, 1440, 48, 155);
        QVERIFY(c.sceneRect().right() > 3000);
        c.clearShapes();
        c.setShapeBounds(c.addShape(DesignCanvas::TextBox), 100, 450, 48, 155);
        QVERIFY(c.sceneRect().contains(QRectF(100, 450, 48, 155)));
        QVERIFY(c.sceneRect().right() < 200);
    }

    // The scrollable area covers every shape where it stands when the drawing
    // is shown, as the scene itself would work it out (borders reach half a
    // unit outside a box; borderless lines do not; where a shape was made
    // leaves no trace), follows a shape moved afterwards, and does not shrink
    // when one is deleted.
    void theAreaCoversEveryShape()
    {
        DesignCanvas c;
        auto draw = [&c] {
            const int box = c.addShape(DesignCanvas::TextBox);
            c.setShapeBounds(box, 100, 450, 48, 155);
            c.setShapeBounds(c.addShape(DesignCanvas::VerticalLine), 20, 400, 6, 50);
            const int bar = c.addShape(DesignCanvas::HorizontalLine);
            c.setShapeBounds(bar, 26, 145, 300, 4);
            c.setShapeBorder(bar, Qt::red);
            return box;
        };
        draw();
        c.redrawCanvas();
        QCOMPARE(c.sceneRect(), QRectF(20, 144.5, 306.5, 461));
        QCOMPARE(c.sceneRect(), c.scene()->itemsBoundingRect());

        c.clearShapes();
        const int box = draw();
        c.addShape(DesignCanvas::TextBox); // never placed: a dot at the origin
        const QRectF before = c.sceneRect();
        c.redrawCanvas();
        QCOMPARE(c.sceneRect(), before);
        QCOMPARE(c.sceneRect(), c.scene()->itemsBoundingRect());
        QCOMPARE(c.sceneRect(), QRectF(-0.5, -0.5, 327, 606));
        for (int i = 0; i < 10; ++i)
            c.moveShape(box, 2, 20);
        QCOMPARE(c.sceneRect().bottom(), 805.5);
        c.deleteShape(box);
        QCOMPARE(c.sceneRect().bottom(), 805.5);
        QCOMPARE(c.shapeIds().size(), 3);
        QCOMPARE(c.newestShapeId(), box + 3);
        QVERIFY(!c.hasShape(box));
    }

    // A text box paints its text inside its box, in the font it was given;
    // a box without text paints only its fill.
    void textBoxesPaintTheirText()
    {
        auto inkIn = [](DesignCanvas& c, const QRect& box) {
            QImage image(200, 220, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            c.scene()->render(&p, QRectF(0, 0, 200, 220), QRectF(0, 0, 200, 220));
            p.end();
            int dark = 0, outside = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 100)
                        ++(box.contains(x, y) ? dark : outside);
            return std::pair{dark, outside};
        };
        DesignCanvas c;
        const QRect box(20, 20, 48, 155);
        const int id = c.addShape(DesignCanvas::TextBox);
        c.setShapeBounds(id, box.left(), box.top(), box.width(), box.height());
        c.setShapeBorder(id, Qt::white);
        QCOMPARE(inkIn(c, box), (std::pair{0, 0}));
        c.setShapeText(id, QStringLiteral("张\r\n \r\n三"));
        c.setShapeFont(id, 10, false);
        const auto [small, outsideSmall] = inkIn(c, box);
        QVERIFY(small > 0);
        QCOMPARE(outsideSmall, 0);
        c.setShapeFont(id, 20, true);
        QVERIFY(inkIn(c, box).first > small);
    }
};

QTEST_MAIN(TestDesignCanvas)
#include "tst_designcanvas.moc"
