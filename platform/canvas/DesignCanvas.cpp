#include "platform/canvas/DesignCanvas.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPen>
#include <QScrollBar>

namespace canvas
{

// A shape on the scene: its box, and for a text box the text drawn inside
// it, centred line by line from the top. The text is painted by the item
// itself, so a shape costs one scene item however many are drawn.
class ShapeItem : public QGraphicsRectItem
{
  public:
    using QGraphicsRectItem::QGraphicsRectItem;

    void setText(const QString& text)
    {
        m_text = text;
        update();
    }
    void setFont(const QFont& font)
    {
        m_font = font;
        update();
    }
    const QFont& font() const { return m_font; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        QGraphicsRectItem::paint(painter, option, widget);
        if (m_text.isEmpty())
            return;
        painter->setFont(m_font);
        painter->setPen(Qt::black);
        constexpr qreal margin = 4;
        painter->drawText(rect().adjusted(margin, margin, -margin, -margin),
                          Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip,
                          m_text);
    }

  private:
    QString m_text;
    QFont m_font;
};

namespace
{

QGraphicsScene* newScene(QObject* parent)
{
    auto* scene = new QGraphicsScene(parent);
    // Qt deepens the scene's index with its item count (16 levels, 65,536
    // leaves, for a chart of 35,000 shapes); building that on the first paint
    // cost more than drawing. Ten levels still leave a few dozen shapes a leaf.
    scene->setBspTreeDepth(10);
    return scene;
}

// Shapes are never transformed: their bounds on the scene are their own,
// moved to where they stand.
QRectF sceneBounds(const ShapeItem* item)
{
    return item->boundingRect().translated(item->pos());
}

} // namespace

DesignCanvas::DesignCanvas(QWidget* parent) : QGraphicsView(parent)
{
    m_scene = newScene(this);
    setScene(m_scene);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundBrush(Qt::white);
    setDragMode(QGraphicsView::RubberBandDrag);
}

DesignCanvas::Shape* DesignCanvas::shape(int id)
{
    return const_cast<Shape*>(static_cast<const DesignCanvas*>(this)->shape(id));
}

const DesignCanvas::Shape* DesignCanvas::shape(int id) const
{
    const long long index = (long long)id - m_firstId;
    if (index < 0 || index >= (long long)m_shapes.size() || !m_shapes[std::size_t(index)].item)
        return nullptr;
    return &m_shapes[std::size_t(index)];
}

int DesignCanvas::addShape(int kind)
{
    const int id = m_nextId++;
    auto* item = new ShapeItem(QRectF(0, 0, 0, 0));
    // Set up before it joins the scene, which then has nothing to follow.
    item->setPen(kind == TextBox ? pen(Qt::black) : pen(QColor()));
    item->setBrush(brush(Qt::white));
    item->setFlag(QGraphicsItem::ItemIsSelectable);
    m_scene->addItem(item);
    m_shapes.push_back({kind, item, QString()});
    return id;
}

QList<int> DesignCanvas::shapeIds() const
{
    QList<int> ids;
    for (std::size_t i = 0; i < m_shapes.size(); ++i)
        if (m_shapes[i].item)
            ids.append(m_firstId + int(i));
    return ids;
}

int DesignCanvas::newestShapeId() const
{
    for (std::size_t i = m_shapes.size(); i-- > 0;)
        if (m_shapes[i].item)
            return m_firstId + int(i);
    return 0;
}

QList<int> DesignCanvas::selectedShapeIds() const
{
    QList<int> ids;
    for (std::size_t i = 0; i < m_shapes.size(); ++i)
        if (m_shapes[i].item && m_shapes[i].item->isSelected())
            ids.append(m_firstId + int(i));
    return ids;
}

void DesignCanvas::setShapeBounds(int id, int left, int top, int width, int height)
{
    if (Shape* s = shape(id)) {
        s->item->setPos(left, top);
        s->item->setRect(0, 0, width, height);
        grow(s->item);
    }
}

QRect DesignCanvas::shapeBounds(int id) const
{
    const Shape* s = shape(id);
    if (!s)
        return {};
    const QRectF r = s->item->rect().translated(s->item->pos());
    return r.toRect();
}

void DesignCanvas::setShapeText(int id, const QString& text)
{
    Shape* s = shape(id);
    if (!s || s->kind != TextBox)
        return;
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s->text = plain;
    s->item->setText(plain);
}

QString DesignCanvas::shapeText(int id) const
{
    const Shape* s = shape(id);
    return s ? s->text : QString();
}

void DesignCanvas::setShapeFont(int id, int pointSize, bool bold)
{
    Shape* s = shape(id);
    if (!s || s->kind != TextBox || pointSize <= 0)
        return;
    // Shapes of one size and weight share one font.
    for (const QFont& font : m_fonts)
        if (font.pointSize() == pointSize && font.bold() == bold) {
            s->item->setFont(font);
            return;
        }
    QFont font = s->item->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    m_fonts.append(font);
    s->item->setFont(font);
}

void DesignCanvas::setShapeColour(int id, const QColor& fill)
{
    if (Shape* s = shape(id))
        s->item->setBrush(brush(fill));
}

void DesignCanvas::setShapeBorder(int id, const QColor& colour)
{
    if (Shape* s = shape(id)) {
        s->item->setPen(pen(colour));
        grow(s->item); // a border reaches half its width outside the box
    }
}

const QPen& DesignCanvas::pen(const QColor& colour)
{
    for (const QPen& known : m_pens)
        if (colour.isValid() ? known.style() == Qt::SolidLine && known.color() == colour
                             : known.style() == Qt::NoPen)
            return known;
    m_pens.append(colour.isValid() ? QPen(colour) : QPen(Qt::NoPen));
    return m_pens.last();
}

const QBrush& DesignCanvas::brush(const QColor& fill)
{
    for (const QBrush& known : m_brushes)
        if (known.color() == fill)
            return known;
    m_brushes.append(QBrush(fill));
    return m_brushes.last();
}

void DesignCanvas::selectShape(int id)
{
    if (Shape* s = shape(id))
        s->item->setSelected(true);
}

void DesignCanvas::moveShape(int id, int direction, int step)
{
    Shape* s = shape(id);
    if (!s)
        return;
    const QPointF delta = direction == 1   ? QPointF(0, -step)
                          : direction == 2 ? QPointF(0, step)
                          : direction == 3 ? QPointF(-step, 0)
                          : direction == 4 ? QPointF(step, 0)
                                           : QPointF();
    s->item->moveBy(delta.x(), delta.y());
    grow(s->item);
}

void DesignCanvas::deleteShape(int id)
{
    if (Shape* s = shape(id)) {
        delete s->item;
        *s = Shape();
    }
}

int DesignCanvas::shapeNumber(int id) const
{
    const Shape* s = shape(id);
    return s ? int(s->item->zValue()) : 0;
}

void DesignCanvas::setShapeNumber(int id, int value)
{
    if (Shape* s = shape(id))
        s->item->setZValue(value);
}

void DesignCanvas::grow(const ShapeItem* item)
{
    if (!m_areaShown)
        return;
    m_area |= sceneBounds(item);
    m_scene->setSceneRect(m_area);
}

void DesignCanvas::redrawCanvas()
{
    // Until the first redraw the scene works its area out itself when asked;
    // then the shapes where they stand make it, and it grows as they move.
    if (!m_areaShown) {
        for (const Shape& s : m_shapes)
            if (s.item)
                m_area |= sceneBounds(s.item);
        m_areaShown = true;
    }
    m_scene->setSceneRect(m_area);
    m_scene->update();
    viewport()->update();
}

void DesignCanvas::clearShapes()
{
    // The shapes go with their scene, all at once; a scene's area only ever
    // grows, so a fresh one fits the next drawing.
    m_shapes.clear();
    m_firstId = m_nextId;
    m_area = QRectF();
    m_areaShown = false;
    QGraphicsScene* old = m_scene;
    m_scene = newScene(this);
    setScene(m_scene);
    delete old;
}

void DesignCanvas::showTopLeftOrShape(int id)
{
    QScrollBar* across = horizontalScrollBar();
    QScrollBar* down = verticalScrollBar();
    across->setValue(across->minimum());
    down->setValue(down->minimum());
    const Shape* s = shape(id);
    if (!s)
        return;
    const QRectF box = s->item->sceneBoundingRect();
    const QRectF seen = mapToScene(viewport()->rect()).boundingRect();
    if (seen.left() <= box.left() && box.right() <= seen.right())
        return;
    centerOn(QPointF(box.center().x(), seen.center().y()));
    down->setValue(down->minimum());
}

void DesignCanvas::setZoomPercent(int percent)
{
    if (percent <= 0)
        return;
    m_zoom = percent;
    setTransform(QTransform::fromScale(percent / 100.0, percent / 100.0));
}

} // namespace canvas
