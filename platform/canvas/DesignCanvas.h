#pragma once

#include <QBrush>
#include <QFont>
#include <QGraphicsView>
#include <QList>
#include <QPen>

#include <deque>

class QGraphicsScene;

namespace canvas
{

class ShapeItem;

// A drawing surface of editable shapes: text boxes and line shapes with
// integer ids in creation order, placed in canvas units (y grows down).
// Shapes can be selected, moved with the arrow keys by their owner and
// deleted. The view is zoomed in percent.
class DesignCanvas : public QGraphicsView
{
    Q_OBJECT
  public:
    // Shape kinds.
    enum Kind { TextBox = 30, HorizontalLine = 79, VerticalLine = 85 };

    explicit DesignCanvas(QWidget* parent = nullptr);

    // Appends a shape of `kind`; returns its id (ids only grow).
    int addShape(int kind);

    QList<int> shapeIds() const;         // oldest first
    int newestShapeId() const;           // the last of shapeIds(), 0 on an empty canvas
    QList<int> selectedShapeIds() const; // in creation order
    bool hasShape(int id) const { return shape(id) != nullptr; }

    // Operations on one shape; unknown ids are ignored.
    void setShapeBounds(int id, int left, int top, int width, int height);
    QRect shapeBounds(int id) const;
    void setShapeText(int id, const QString& text); // CR LF or LF break lines
    QString shapeText(int id) const;
    void setShapeFont(int id, int pointSize, bool bold);
    void setShapeColour(int id, const QColor& fill);
    void setShapeBorder(int id, const QColor& colour);
    void selectShape(int id);
    // One step of `step` units: 1 up, 2 down, 3 left, 4 right.
    void moveShape(int id, int direction, int step = 1);
    void deleteShape(int id);
    // The shape's stacking number: a shape with a higher number is drawn over
    // one with a lower number (0 for a new shape and for an unknown id).
    int shapeNumber(int id) const;
    void setShapeNumber(int id, int value);

    // Removes every shape, the newest first; the scrollable area then fits
    // what is drawn next.
    void clearShapes();

    // Repaints the drawing. The scrollable area, which only grows, follows
    // each change of a shape from the first redraw after clearing on.
    void redrawCanvas();

    // Scrolls to the drawing's top-left corner; when shape `id` is not wholly in sight
    // there, scrolls across until it stands in the middle, the top staying in view.
    void showTopLeftOrShape(int id);

    // Zoom of the view in percent (100 = one canvas unit per pixel).
    void setZoomPercent(int percent);
    int zoomPercent() const { return m_zoom; }

  private:
    struct Shape {
        int kind = TextBox;
        ShapeItem* item = nullptr; // none once deleted
        QString text;
    };
    Shape* shape(int id);
    const Shape* shape(int id) const;
    // Takes the shape's bounds into the drawing's area once it is shown.
    void grow(const ShapeItem* item);
    // Pens and brushes are shared by the shapes of one colour; a pen of an
    // invalid colour draws no line.
    const QPen& pen(const QColor& colour);
    const QBrush& brush(const QColor& fill);

    QGraphicsScene* m_scene = nullptr;
    // Shape id m_firstId + index; grown a block at a time, never moved.
    std::deque<Shape> m_shapes;
    int m_firstId = 1;
    // The drawing's area from its first redraw on: the union of the shapes'
    // bounds then and of every place a shape was given since, as the scene
    // would work it out itself (by sorting all its items) when asked.
    QRectF m_area;
    bool m_areaShown = false;
    QList<QFont> m_fonts; // the fonts given to shapes so far
    QList<QPen> m_pens;       // given to shapes so far
    QList<QBrush> m_brushes;
    int m_nextId = 1;
    int m_zoom = 100;
};

} // namespace canvas
