#pragma once

#include "platform/office/Pagination.h"
#include "platform/office/Sheet.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

class QImage;
class QPainter;
class QRectF;

namespace office
{

struct TextStyle;

// Paints the printed pages of a sheet: cell texts with their fonts,
// alignments, wrapping, shrinking and stacked text; border lines; pictures.
// The painter must be set up so that one unit is one point and (0, 0) is the
// paper's top-left corner (see beginPointPainting).
class PagePainter
{
  public:
    explicit PagePainter(const Sheet& sheet);
    ~PagePainter();
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;

    const Pagination& pagination() const { return m_pagination; }
    int pageCount() const { return m_pagination.pageCount(); }

    // Paints page index (0-based) onto a painter in points.
    void paintPage(QPainter& painter, int index) const;

    // How many times a text was measured or laid out. A text is measured once
    // per format, box size and device resolution, however many pages print it.
    int textMeasurements() const { return m_measurements; }

  private:
    struct Geometry;
    void paintTexts(QPainter& painter, const Geometry& g) const;
    void paintLines(QPainter& painter, const Geometry& g) const;
    void paintPictures(QPainter& painter, const Geometry& g) const;
    QRectF overflowRect(QPainter& painter, const Geometry& g, int row, int column,
                        const QRectF& cell, const TextStyle& style) const;
    void drawCellText(QPainter& painter, const QRectF& rect, std::uint32_t text,
                      std::uint16_t format, const TextStyle& style) const;
    double naturalWidth(QPainter& painter, std::uint32_t text, std::uint16_t format,
                        const TextStyle& style) const;

    class TextCache;
    const Sheet& m_sheet;
    Pagination m_pagination;
    std::unique_ptr<TextCache> m_texts;
    mutable int m_measurements = 0;
};

// Scales a painter that is active on a device so that one unit is one point.
void beginPointPainting(QPainter& painter);

// Page index (0-based) of the sheet as an image at dpi dots per inch, white
// paper. A null image when the page does not exist.
QImage renderPage(const Sheet& sheet, int index, double dpi);

// Every page of the sheet into a PDF file. Returns false with *error set.
bool writePdf(const Sheet& sheet, const QString& path, std::string* error = nullptr);

} // namespace office
