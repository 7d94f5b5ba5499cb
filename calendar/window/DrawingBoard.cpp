#include "calendar/window/DrawingBoard.h"

#include <QMouseEvent>
#include <QPainter>

DrawingBoard::DrawingBoard(QColor background, QColor pen, QWidget* parent)
    : QWidget(parent), m_background(background), m_pen(pen)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DrawingBoard::resizeEvent(QResizeEvent*)
{
    if (m_image.size() == size())
        return;
    QImage image(size(), QImage::Format_RGB32);
    image.fill(m_background);
    if (!m_image.isNull()) {
        QPainter p(&image);
        p.drawImage(0, 0, m_image);
    }
    m_image = image;
}

void DrawingBoard::clear()
{
    if (m_image.size() != size())
        m_image = QImage(size(), QImage::Format_RGB32);
    m_image.fill(m_background);
    update();
}

void DrawingBoard::fillRectangle(int left, int top, int right, int bottom, QColor fill)
{
    if (right <= left || bottom <= top)
        return;
    QPainter p(&m_image);
    p.setPen(QPen(m_pen, 0));
    p.setBrush(fill);
    p.drawRect(left, top, right - left - 1, bottom - top - 1);
    update();
}

void DrawingBoard::drawLine(int x1, int y1, int x2, int y2)
{
    QPainter p(&m_image);
    p.setPen(QPen(m_pen, 0));
    p.drawLine(x1, y1, x2, y2);
    update();
}

void DrawingBoard::drawText(int x, int y, const QString& text, QColor colour, const QFont& font)
{
    QPainter p(&m_image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(x, y, 1000, 1000), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    update();
}

void DrawingBoard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

void DrawingBoard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onLeftButtonDown)
        onLeftButtonDown(event->position().toPoint().x(), event->position().toPoint().y());
}
