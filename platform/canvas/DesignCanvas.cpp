#include "platform/canvas/DesignCanvas.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPen>
#include <QTextDocument>
#include <QTextOption>

namespace canvas
{

DesignCanvas::DesignCanvas(QWidget* parent) : QGraphicsView(parent)
{
    m_scene = new QGraphicsScene(this);
    setScene(m_scene);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundBrush(Qt::white);
    setDragMode(QGraphicsView::RubberBandDrag);
}

DesignCanvas::Shape* DesignCanvas::shape(int id)
{
    auto it = m_shapes.find(id);
    return it == m_shapes.end() ? nullptr : &it.value();
}

const DesignCanvas::Shape* DesignCanvas::shape(int id) const
{
    auto it = m_shapes.constFind(id);
    return it == m_shapes.constEnd() ? nullptr : &it.value();
}

int DesignCanvas::addShape(int kind)
{
    const int id = m_nextId++;
    Shape s;
    s.kind = kind;
    s.item = m_scene->addRect(QRectF(0, 0, 0, 0), QPen(Qt::black), QBrush(Qt::white));
    s.item->setFlag(QGraphicsItem::ItemIsSelectable);
    s.item->setData(0, id);
    if (kind != TextBox)
        s.item->setPen(Qt::NoPen);
    m_shapes.insert(id, s);
    return id;
}

QList<int> DesignCanvas::shapeIds() const
{
    return m_shapes.keys();
}

QList<int> DesignCanvas::selectedShapeIds() const
{
    QList<int> ids;
    for (auto it = m_shapes.constBegin(); it != m_shapes.constEnd(); ++it)
        if (it.value().item->isSelected())
            ids.append(it.key());
    return ids;
}

void DesignCanvas::setShapeBounds(int id, int left, int top, int width, int height)
{
    if (Shape* s = shape(id)) {
        s->item->setPos(left, top);
        s->item->setRect(0, 0, width, height);
        if (!s->item->childItems().isEmpty())
            static_cast<QGraphicsTextItem*>(s->item->childItems().first())->setTextWidth(width);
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
    QGraphicsTextItem* label = nullptr;
    if (s->item->childItems().isEmpty()) {
        label = new QGraphicsTextItem(s->item);
        QTextOption option = label->document()->defaultTextOption();
        option.setAlignment(Qt::AlignHCenter);
        label->document()->setDefaultTextOption(option);
        label->setTextWidth(s->item->rect().width());
    } else {
        label = static_cast<QGraphicsTextItem*>(s->item->childItems().first());
    }
    label->setPlainText(plain);
}

QString DesignCanvas::shapeText(int id) const
{
    const Shape* s = shape(id);
    return s ? s->text : QString();
}

void DesignCanvas::setShapeFont(int id, int pointSize, bool bold)
{
    Shape* s = shape(id);
    if (!s || s->item->childItems().isEmpty() || pointSize <= 0)
        return;
    auto* label = static_cast<QGraphicsTextItem*>(s->item->childItems().first());
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
}

void DesignCanvas::setShapeColour(int id, const QColor& fill)
{
    if (Shape* s = shape(id))
        s->item->setBrush(fill);
}

void DesignCanvas::setShapeBorder(int id, const QColor& colour)
{
    if (Shape* s = shape(id))
        s->item->setPen(QPen(colour));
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
}

void DesignCanvas::deleteShape(int id)
{
    auto it = m_shapes.find(id);
    if (it == m_shapes.end())
        return;
    delete it.value().item;
    m_shapes.erase(it);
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

void DesignCanvas::redrawCanvas()
{
    m_scene->update();
    viewport()->update();
}

void DesignCanvas::clearShapes()
{
    const QList<int> ids = shapeIds();
    for (auto it = ids.crbegin(); it != ids.crend(); ++it)
        deleteShape(*it);
    // A scene's area only ever grows; a fresh one fits the next drawing.
    QGraphicsScene* old = m_scene;
    m_scene = new QGraphicsScene(this);
    setScene(m_scene);
    delete old;
}

void DesignCanvas::setZoomPercent(int percent)
{
    if (percent <= 0)
        return;
    m_zoom = percent;
    setTransform(QTransform::fromScale(percent / 100.0, percent / 100.0));
}

} // namespace canvas
