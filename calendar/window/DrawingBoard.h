#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>
#include <functional>

// A drawing board that keeps what was drawn on it for repaints: clears to
// its background colour, fills rectangles outlined with its pen, draws lines
// and texts whose top-left corner is given, and reports left-button presses.
class DrawingBoard : public QWidget
{
    Q_OBJECT
  public:
    DrawingBoard(QColor background, QColor pen, QWidget* parent = nullptr);

    void clear();
    // Rectangle from (left, top) to (right, bottom), right and bottom
    // excluded, filled with `fill` and outlined with the pen.
    void fillRectangle(int left, int top, int right, int bottom, QColor fill);
    void drawLine(int x1, int y1, int x2, int y2);
    // Text at its top-left corner, on a transparent background.
    void drawText(int x, int y, const QString& text, QColor colour, const QFont& font);

    const QImage& image() const { return m_image; }
    QColor pixel(int x, int y) const { return m_image.pixelColor(x, y); }

    // Called with the board pixel of every left-button press.
    std::function<void(int x, int y)> onLeftButtonDown;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QImage m_image;
    QColor m_background;
    QColor m_pen;
};
