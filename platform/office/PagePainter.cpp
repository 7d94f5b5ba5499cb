#include "platform/office/PagePainter.h"

#include "platform/office/FontResolver.h"
#include "platform/office/PdfTextMaps.h"
#include "platform/office/TextFit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace office
{

struct TextStyle {
    CellFormat format;
    QString requested;    // the font name of the cell
    QString family;       // the face that draws it
    double fontScale = 1; // device font points per printed point
};

namespace
{

constexpr double kTextPadding = kCellTextPadding;
constexpr double kThinLine = 0.75; // one pixel at 96 dpi
constexpr double kMinFontSize = kMinDrawnFontSize;
constexpr double kIdeographicAscent = 0.88; // em box top above the baseline, in em

QFont makeFont(const QString& family, double points, bool bold, double fontScale)
{
    QFont font;
    font.setFamilies(drawingFamilies(family));
    font.setPointSizeF(std::max(kMinFontSize, points) * fontScale);
    font.setBold(bold);
    return font;
}

// Spacing of lines of text, in points: from one line's top to the next, and
// from a line's top to its baseline.
struct LineBox {
    double pitch = 0;
    double baseline = 0;
};

// Lines are spaced by the requested font's metrics, as Excel spaces them,
// whatever face draws the glyphs; the em box stands in the middle of the
// pitch. Names without known metrics keep the drawing face's own.
LineBox lineBox(const TextStyle& s, double size, const QFontMetricsF& fm)
{
    const double em = excelLineSpacing(s.requested);
    if (em <= 0)
        return {fm.height(), fm.ascent()};
    const double pitch = em * size;
    return {pitch, (pitch - size) / 2 + kIdeographicAscent * size};
}

// Spacing of the characters of a stack: as every viewer spaces them at
// most, the em box in the middle of the pitch.
LineBox stackBox(const TextStyle& s, double size)
{
    const double pitch = stackPitchEms(s.requested.toStdString()) * size;
    return {pitch, (pitch - size) / 2 + kIdeographicAscent * size};
}

// Text of a cell without carriage returns; line feeds kept where wrap uses them.
QString cellString(std::string_view text, bool keepBreaks)
{
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    s.remove(QChar(u'\r'));
    if (keepBreaks)
        s.replace(QChar(u'\n'), QChar::LineSeparator);
    else
        s.remove(QChar(u'\n'));
    return s;
}

// A cell's text laid out in its box: what to draw, relative to the box's
// top-left corner. Laid out once per text, format and box size.
struct TextBlock {
    QFont font;
    // The text leaves its box across or down: it is cut at the box's sides
    // or at its top and bottom, and only there.
    bool clipAcross = false;
    bool clipDown = false;
    std::vector<std::pair<QPointF, QString>> runs; // baseline origins and texts
    std::unique_ptr<QTextLayout> layout;           // wrapped text
    std::vector<QGlyphRun> glyphs;                 // many stacked characters at once
    QPointF layoutOrigin;
};

constexpr qsizetype kLongText = 200; // longer single lines draw only what is in sight
constexpr double kUncut = 72;        // points a fitting text may reach past its box
constexpr double kFitSlack = 0.01;   // points by which a text still fits its box
constexpr std::size_t kManyRuns = 16;

TextBlock layoutSingleLine(const QPaintDevice* device, const QRectF& rect, const QString& text,
                           const TextStyle& s)
{
    const CellFormat& f = s.format;
    double size = f.fontSize > 0 ? f.fontSize : kDefaultFontSize;
    QFont font = makeFont(s.family, size, f.bold, s.fontScale);
    QFontMetricsF fm(font, device);
    double width = fm.horizontalAdvance(text);
    const double room = rect.width() - 2 * kTextPadding;
    if (f.shrink && width > room && room > 0) {
        size = shrunkLineSize(size, width, room);
        font = makeFont(s.family, size, f.bold, s.fontScale);
        fm = QFontMetricsF(font, device);
        width = fm.horizontalAdvance(text);
    }
    double x = rect.left() + kTextPadding;
    if (f.horizontal == HAlign::Center)
        x = rect.center().x() - width / 2;
    else if (f.horizontal == HAlign::Right)
        x = rect.right() - kTextPadding - width;
    double baseline = rect.bottom() - fm.descent() - 1;
    if (f.vertical == VAlign::Top)
        baseline = rect.top() + fm.ascent() + 1;
    else if (f.vertical == VAlign::Center)
        baseline = rect.center().y() + (fm.ascent() - fm.descent()) / 2;
    if (f.vertical == VAlign::Center && size > rect.height() &&
        excelLineSpacing(s.requested) > 0) {
        // A line taller than its cell: its em box in the middle, as the
        // spreadsheet programs print it, so that it reaches past both sides
        // alike rather than past the bottom alone.
        baseline = rect.center().y() + (kIdeographicAscent - 0.5) * size;
    }
    TextBlock block;
    block.font = font;
    block.clipAcross = x < rect.left() - kFitSlack || x + width > rect.right() + kFitSlack;
    block.clipDown = fm.height() + 2 > rect.height() + kFitSlack;
    if (block.clipAcross && text.size() > kLongText) {
        // Only the characters over the box are drawn.
        QTextLayout layout(text, font, device);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(width + 1);
        layout.endLayout();
        const int from = std::max(0, line.xToCursor(rect.left() - x) - 1);
        const int to = std::min(int(text.size()), line.xToCursor(rect.right() - x) + 1);
        block.runs.emplace_back(QPointF(x + line.cursorToX(from), baseline),
                                text.mid(from, std::max(0, to - from)));
        return block;
    }
    block.runs.emplace_back(QPointF(x, baseline), text);
    return block;
}

TextBlock layoutWrapped(const QPaintDevice* device, const QRectF& rect, const QString& text,
                        const TextStyle& s)
{
    const CellFormat& f = s.format;
    const double size = f.fontSize > 0 ? f.fontSize : kDefaultFontSize;
    const QFont font = makeFont(s.family, size, f.bold, s.fontScale);
    auto layout = std::make_unique<QTextLayout>(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(f.horizontal == HAlign::Center  ? Qt::AlignHCenter
                        : f.horizontal == HAlign::Right ? Qt::AlignRight
                                                        : Qt::AlignLeft);
    layout->setTextOption(option);
    const double width = std::max(1.0, rect.width() - 2 * kTextPadding);
    const LineBox box = lineBox(s, size, QFontMetricsF(font, device));
    int lines = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, lines * box.pitch + box.baseline - line.ascent()));
        ++lines;
    }
    layout->endLayout();
    const double height = lines * box.pitch;
    double top = rect.bottom() - 1 - height;
    if (f.vertical == VAlign::Top)
        top = rect.top() + 1;
    else if (f.vertical == VAlign::Center)
        top = rect.center().y() - height / 2;
    TextBlock block;
    block.font = font;
    block.clipDown = height > rect.height() + kFitSlack;
    block.layout = std::move(layout);
    block.layoutOrigin = QPointF(rect.left() + kTextPadding, top);
    return block;
}

double advanceOf(const QFontMetricsF& metrics, const QString& c)
{
    return c.size() == 1 ? metrics.horizontalAdvance(c.at(0)) : metrics.horizontalAdvance(c);
}

// Draws many single characters as runs of glyphs, one run per face that
// draws some of them, instead of one text each: the characters are shaped
// once, when the block is laid out, not each time its page is painted.
void gatherGlyphs(const QPaintDevice* device, TextBlock& block)
{
    // Mostly one face has them all: one layout of them together.
    QString joined;
    for (const auto& run : block.runs)
        joined += run.second;
    QTextLayout together(joined, block.font, device);
    QTextOption noWrap;
    noWrap.setWrapMode(QTextOption::NoWrap);
    together.setTextOption(noWrap);
    together.beginLayout();
    together.createLine();
    together.endLayout();
    const QList<QGlyphRun> one = together.glyphRuns();
    if (one.size() == 1 && one.front().glyphIndexes().size() == qsizetype(block.runs.size())) {
        QGlyphRun glyphs = one.front();
        QList<QPointF> origins;
        origins.reserve(qsizetype(block.runs.size()));
        for (const auto& run : block.runs)
            origins.append(run.first);
        glyphs.setPositions(origins);
        block.glyphs.push_back(glyphs);
        block.runs.clear();
        return;
    }
    std::vector<QGlyphRun> faces;
    std::vector<QList<quint32>> indexes;
    std::vector<QList<QPointF>> positions;
    for (const auto& [origin, text] : block.runs) {
        QTextLayout layout(text, block.font, device);
        layout.setTextOption(noWrap);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const double ascent = line.ascent();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            std::size_t f = 0;
            while (f < faces.size() &&
                   !(faces[f].rawFont() == run.rawFont() && faces[f].flags() == run.flags()))
                ++f;
            if (f == faces.size()) {
                faces.push_back(run);
                indexes.emplace_back();
                positions.emplace_back();
            }
            indexes[f].append(run.glyphIndexes());
            // As drawText places a glyph: its baseline on the origin.
            for (const QPointF& p : run.positions())
                positions[f].append(QPointF(origin.x() + p.x(), origin.y() + (p.y() - ascent)));
        }
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        faces[f].setGlyphIndexes(indexes[f]);
        faces[f].setPositions(positions[f]);
        block.glyphs.push_back(faces[f]);
    }
    block.runs.clear();
}

// Characters one under the other; with wrap, further columns to the right.
TextBlock layoutStacked(const QPaintDevice* device, const QRectF& rect, const QString& text,
                        const TextStyle& s)
{
    const CellFormat& f = s.format;
    QStringList chars;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QChar::LineSeparator)
            continue;
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        chars.append(text.mid(i, n));
        i += n - 1;
    }
    TextBlock block;
    if (chars.isEmpty())
        return block;
    double size = f.fontSize > 0 ? f.fontSize : kDefaultFontSize;
    QFont font = makeFont(s.family, size, f.bold, s.fontScale);
    QFontMetricsF fm(font, device);
    const double room = rect.height() - 2;
    const double roomWidth = rect.width() - 2 * kTextPadding;
    const auto count = double(chars.size());
    LineBox box = stackBox(s, size);
    auto widest = [&chars](const QFontMetricsF& metrics, int first, int last) {
        double width = 0;
        for (int i = first; i < last; ++i)
            width = std::max(width, advanceOf(metrics, chars.at(i)));
        return width;
    };
    // Shrinking fits the stack both into the cell's height and its width,
    // at the size the workbook writer gives such a cell. Where the height
    // alone brings it to the smallest size, the width is not measured.
    if (f.shrink && !f.wrap && room > 0 && roomWidth > 0) {
        const double pitchEm = box.pitch / size;
        const bool heightBound = size * room / (count * box.pitch) <= kMinFontSize;
        const double widestEm = heightBound ? 0 : widest(fm, 0, int(chars.size())) / size;
        const double shrunk = shrunkStackSize(size, count, pitchEm, widestEm, room, roomWidth);
        if (shrunk < size) {
            // The smallest font size the painter draws bounds the spacing too.
            size = shrunk;
            font = makeFont(s.family, size, f.bold, s.fontScale);
            fm = QFontMetricsF(font, device);
            box = stackBox(s, size);
        }
    }
    const double lineHeight = box.pitch;
    const int perColumn =
        f.wrap ? std::max(1, int(std::floor(room / lineHeight + 1e-9))) : int(chars.size());
    const int columns = int((chars.size() + perColumn - 1) / perColumn);
    // A centred single column taller than its box is measured only where it
    // shows: each character stands centred on its own, and those out of
    // sight draw nothing (a long text then lays out as fast as a short one).
    int measuredFirst = 0, measuredLast = int(chars.size());
    if (columns == 1 && f.horizontal != HAlign::Left && f.horizontal != HAlign::Right &&
        count * lineHeight > rect.height() + kFitSlack) {
        const double height = count * lineHeight;
        double y0 = rect.bottom() - 1 - height;
        if (f.vertical == VAlign::Top)
            y0 = rect.top() + 1;
        else if (f.vertical == VAlign::Center)
            y0 = rect.center().y() - height / 2;
        measuredFirst =
            std::clamp(int(std::floor((rect.top() - y0) / lineHeight)) - 2, 0, int(chars.size()));
        measuredLast = std::clamp(int(std::ceil((rect.bottom() - y0) / lineHeight)) + 2,
                                  measuredFirst, int(chars.size()));
    }
    const double columnWidth = widest(fm, measuredFirst, measuredLast);
    const double blockWidth = columns * columnWidth;
    double x0 = rect.center().x() - blockWidth / 2;
    if (f.horizontal == HAlign::Left)
        x0 = rect.left() + kTextPadding;
    else if (f.horizontal == HAlign::Right)
        x0 = rect.right() - kTextPadding - blockWidth;
    block.font = font;
    block.clipAcross = x0 < rect.left() - kFitSlack || x0 + blockWidth > rect.right() + kFitSlack;
    block.clipDown =
        std::min(perColumn, int(chars.size())) * lineHeight > rect.height() + kFitSlack;
    for (int k = 0; k < columns; ++k) {
        const double left = x0 + k * columnWidth;
        if (block.clipAcross && (left + columnWidth < rect.left() || left > rect.right()))
            continue;
        const int first = k * perColumn;
        const int n = std::min(perColumn, int(chars.size()) - first);
        const double height = n * lineHeight;
        double y0 = rect.bottom() - 1 - height;
        if (f.vertical == VAlign::Top)
            y0 = rect.top() + 1;
        else if (f.vertical == VAlign::Center)
            y0 = rect.center().y() - height / 2;
        for (int j = 0; j < n; ++j) {
            const double top = y0 + j * lineHeight;
            if (block.clipDown && (top + lineHeight < rect.top() || top > rect.bottom()))
                continue;
            const QString& c = chars.at(first + j);
            const double x = left + (columnWidth - advanceOf(fm, c)) / 2;
            block.runs.emplace_back(QPointF(x, top + box.baseline), c);
        }
    }
    if (block.runs.size() > kManyRuns)
        gatherGlyphs(device, block);
    return block;
}

// Texts are clipped to their cell only when they do not fit it.
TextBlock layoutCellText(const QPaintDevice* device, const QSizeF& box, std::string_view text,
                         const TextStyle& s)
{
    const QRectF rect(QPointF(0, 0), box);
    const CellFormat& f = s.format;
    if (f.stacked)
        return layoutStacked(device, rect, cellString(text, false), s);
    if (f.wrap)
        return layoutWrapped(device, rect, cellString(text, true), s);
    return layoutSingleLine(device, rect, cellString(text, false), s);
}

void drawTextBlock(QPainter& p, const QRectF& rect, const TextBlock& block)
{
    if (block.runs.empty() && !block.layout && block.glyphs.empty())
        return;
    p.setFont(block.font);
    const bool clip = block.clipAcross || block.clipDown;
    if (clip) {
        // A glyph's ink may reach a little past its advance: where the text
        // fits, it is not cut.
        const double across = block.clipAcross ? 0 : rect.width() + kUncut;
        const double down = block.clipDown ? 0 : rect.height() + kUncut;
        p.save();
        p.setClipRect(rect.adjusted(-across, -down, across, down), Qt::IntersectClip);
    }
    const QPointF origin = rect.topLeft();
    for (const auto& [position, text] : block.runs)
        p.drawText(origin + position, text);
    for (const QGlyphRun& glyphs : block.glyphs)
        p.drawGlyphRun(origin, glyphs);
    if (block.layout)
        block.layout->draw(&p, origin + block.layoutOrigin, {}, block.clipDown ? rect : QRectF());
    if (clip)
        p.restore();
}

// Layouts by text, format, box size and device resolution; the least
// recently used go first when the cache is full.
struct TextKey {
    std::uint32_t text = 0;
    std::uint16_t format = 0;
    std::int32_t width = 0; // 1/64 point; -1: the text's natural width
    std::int32_t height = 0;
    std::int32_t dpi = 0;
    bool operator==(const TextKey&) const = default;
};

struct TextKeyHash {
    std::size_t operator()(const TextKey& k) const
    {
        std::uint64_t h = k.text;
        h = h * 0x9E3779B97F4A7C15ull ^ k.format;
        h = h * 0x9E3779B97F4A7C15ull ^ std::uint32_t(k.width);
        h = h * 0x9E3779B97F4A7C15ull ^ std::uint32_t(k.height);
        h = h * 0x9E3779B97F4A7C15ull ^ std::uint32_t(k.dpi);
        return std::size_t(h ^ (h >> 29));
    }
};

std::int32_t sixtyFourths(double points)
{
    return std::int32_t(std::lround(points * 64));
}

} // namespace

class PagePainter::TextCache
{
  public:
    static constexpr std::size_t kMaxBlocks = 4096;
    static constexpr std::size_t kMaxCharacters = std::size_t(8) << 20;
    static constexpr std::size_t kMaxWidths = 1 << 18;

    const TextBlock* find(const TextKey& key)
    {
        const auto it = m_index.find(key);
        if (it == m_index.end())
            return nullptr;
        m_blocks.splice(m_blocks.begin(), m_blocks, it->second.first);
        return &m_blocks.front().second;
    }
    const TextBlock& add(const TextKey& key, TextBlock block, std::size_t characters)
    {
        m_blocks.emplace_front(key, std::move(block));
        m_index[key] = {m_blocks.begin(), characters};
        m_characters += characters;
        while (m_blocks.size() > 1 &&
               (m_blocks.size() > kMaxBlocks || m_characters > kMaxCharacters)) {
            const auto last = m_index.find(m_blocks.back().first);
            m_characters -= last->second.second;
            m_index.erase(last);
            m_blocks.pop_back();
        }
        return m_blocks.front().second;
    }
    std::unordered_map<TextKey, double, TextKeyHash> widths;

  private:
    using Blocks = std::list<std::pair<TextKey, TextBlock>>;
    Blocks m_blocks; // most recently used first
    std::unordered_map<TextKey, std::pair<Blocks::iterator, std::size_t>, TextKeyHash> m_index;
    std::size_t m_characters = 0;
};

namespace
{

QPen linePen(const GridLine& line, Qt::PenCapStyle cap)
{
    QPen pen(QColor::fromRgb(QRgb(0xFF000000u | line.rgb)));
    pen.setWidthF(kThinLine);
    pen.setCapStyle(cap);
    return pen;
}

// Ends of the two strokes of a double line, as offsets along the line: the
// first stroke is the upper (or left) one.
struct DoubleEnds {
    double firstStart = 0, secondStart = 0, firstEnd = 0, secondEnd = 0;
};

// Where a double line turns a corner into another double line, the outer
// strokes meet at the outer corner and the inner ones at the inner corner.
// `before`/`after`: the perpendicular line leaves towards the first or the
// second stroke's side; `continues`: the line goes on straight.
void cornerOffsets(bool before, bool after, bool continues, double* first, double* second,
                   double sign)
{
    if (continues || before == after)
        return;
    const double d = kThinLine;
    // The stroke on the side the corner turns to is the inner one.
    *first = before ? sign * d : -sign * d;
    *second = before ? -sign * d : sign * d;
}

// Square caps carry each stroke half its width past its end, so that the
// outer strokes of a corner meet in a full square, as Excel draws them.
void drawDouble(QPainter& p, const QPointF& a, const QPointF& b, const GridLine& line,
                const DoubleEnds& ends)
{
    p.setPen(linePen(line, Qt::SquareCap));
    const bool horizontal = a.y() == b.y();
    const double d = kThinLine;
    if (horizontal) {
        p.drawLine(QPointF(a.x() + ends.firstStart, a.y() - d),
                   QPointF(b.x() + ends.firstEnd, b.y() - d));
        p.drawLine(QPointF(a.x() + ends.secondStart, a.y() + d),
                   QPointF(b.x() + ends.secondEnd, b.y() + d));
    } else {
        p.drawLine(QPointF(a.x() - d, a.y() + ends.firstStart),
                   QPointF(b.x() - d, b.y() + ends.firstEnd));
        p.drawLine(QPointF(a.x() + d, a.y() + ends.secondStart),
                   QPointF(b.x() + d, b.y() + ends.secondEnd));
    }
}

} // namespace

struct PagePainter::Geometry {
    CellRange cells;
    std::vector<double> xs; // left edge of each column of the page, then its right edge
    std::vector<double> ys;
    const Sheet* sheet = nullptr;
    QRectF printable;
    double textRight = 0; // how far a text may spill to the right on this page
    double sheetLeft = 0; // the page's first column, in points from column A
    double sheetTop = 0;

    // Position of grid line `i` on the paper, also for lines off the page.
    double x(int column) const
    {
        const int k = column - cells.firstColumn;
        if (k >= 0 && k < int(xs.size()))
            return xs[std::size_t(k)];
        return xs.front() + sheet->columnLeft(column) - sheetLeft;
    }
    double y(int row) const
    {
        const int k = row - cells.firstRow;
        if (k >= 0 && k < int(ys.size()))
            return ys[std::size_t(k)];
        return ys.front() + sheet->rowTop(row) - sheetTop;
    }
};

PagePainter::PagePainter(const Sheet& sheet)
    : m_sheet(sheet), m_pagination(sheet), m_texts(std::make_unique<TextCache>())
{
}

PagePainter::~PagePainter() = default;

void PagePainter::drawCellText(QPainter& painter, const QRectF& rect, std::uint32_t text,
                               std::uint16_t format, const TextStyle& style) const
{
    const TextKey key{text, format, sixtyFourths(rect.width()), sixtyFourths(rect.height()),
                      painter.device()->logicalDpiY()};
    const TextBlock* block = m_texts->find(key);
    if (!block) {
        ++m_measurements;
        const std::string& value = m_sheet.textAt(text);
        block = &m_texts->add(key, layoutCellText(painter.device(), rect.size(), value, style),
                              value.size() + 64);
    }
    drawTextBlock(painter, rect, *block);
}

double PagePainter::naturalWidth(QPainter& painter, std::uint32_t text, std::uint16_t format,
                                 const TextStyle& style) const
{
    const TextKey key{text, format, -1, -1, painter.device()->logicalDpiY()};
    const auto it = m_texts->widths.find(key);
    if (it != m_texts->widths.end())
        return it->second;
    ++m_measurements;
    const CellFormat& f = style.format;
    const QFont font = makeFont(style.family, f.fontSize > 0 ? f.fontSize : kDefaultFontSize,
                                f.bold, style.fontScale);
    const double width = QFontMetricsF(font, painter.device())
                             .horizontalAdvance(cellString(m_sheet.textAt(text), false));
    if (m_texts->widths.size() >= TextCache::kMaxWidths)
        m_texts->widths.clear();
    m_texts->widths.emplace(key, width);
    return width;
}

void PagePainter::paintPage(QPainter& painter, int index) const
{
    if (index < 0 || index >= pageCount())
        return;
    Geometry g;
    g.sheet = &m_sheet;
    g.cells = m_pagination.page(index);
    // At a print scale below 100 % the sheet is drawn smaller from the
    // margins' top-left corner; the geometry stays in sheet points.
    const QRectF printable = m_pagination.printableArea();
    const double scale = m_pagination.scale();
    g.printable = QRectF(printable.topLeft(), printable.size() / scale);
    g.sheetLeft = m_sheet.columnLeft(g.cells.firstColumn);
    g.sheetTop = m_sheet.rowTop(g.cells.firstRow);
    for (int c = g.cells.firstColumn; c <= g.cells.lastColumn + 1; ++c)
        g.xs.push_back(g.printable.left() + m_sheet.columnLeft(c) - g.sheetLeft);
    for (int r = g.cells.firstRow; r <= g.cells.lastRow + 1; ++r)
        g.ys.push_back(g.printable.top() + m_sheet.rowTop(r) - g.sheetTop);
    // On the rightmost pages a text may run on over the empty paper beyond
    // the last used column, as it does in Excel.
    const bool rightmost = g.cells.lastColumn >= m_pagination.page(pageCount() - 1).lastColumn;
    g.textRight = rightmost ? std::max(g.xs.back(), g.printable.right()) : g.xs.back();

    painter.save();
    if (scale != 1) {
        painter.translate(printable.topLeft());
        painter.scale(scale, scale);
        painter.translate(-printable.topLeft());
    }
    // Crisp grid lines, smooth text and pictures.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double slack = 2 * kThinLine;
    painter.setClipRect(QRectF(g.xs.front() - slack, g.ys.front() - slack,
                               g.textRight - g.xs.front() + 2 * slack,
                               g.ys.back() - g.ys.front() + 2 * slack));
    paintTexts(painter, g);
    paintLines(painter, g);
    paintPictures(painter, g);
    painter.restore();
}

void PagePainter::paintTexts(QPainter& painter, const Geometry& g) const
{
    const QPaintDevice* device = painter.device();
    TextStyle style;
    style.fontScale = 72.0 / device->logicalDpiY();
    std::unordered_set<std::uint64_t> areasDone;
    for (int row = g.cells.firstRow; row <= g.cells.lastRow; ++row) {
        for (int column = g.cells.firstColumn; column <= g.cells.lastColumn; ++column) {
            const Sheet::Entry* e = m_sheet.entry(row, column);
            const auto area = m_sheet.mergedArea(row, column);
            QRectF rect;
            if (area) {
                if (!areasDone.insert(cellKey(area->firstRow, area->firstColumn)).second)
                    continue;
                e = m_sheet.entry(area->firstRow, area->firstColumn);
                rect = QRectF(QPointF(g.x(area->firstColumn), g.y(area->firstRow)),
                              QPointF(g.x(area->lastColumn + 1), g.y(area->lastRow + 1)));
            } else {
                rect = QRectF(QPointF(g.xs[std::size_t(column - g.cells.firstColumn)],
                                      g.ys[std::size_t(row - g.cells.firstRow)]),
                              QPointF(g.xs[std::size_t(column - g.cells.firstColumn + 1)],
                                      g.ys[std::size_t(row - g.cells.firstRow + 1)]));
            }
            if (!e || e->text == 0)
                continue;
            style.format = m_sheet.formatAt(e->format);
            const std::string& name = m_sheet.fontName(style.format);
            style.requested = QString::fromUtf8(name.empty() ? kDefaultFontName : name.c_str());
            style.family = resolveFontFamily(style.requested);
            if (!area)
                rect = overflowRect(painter, g, row, column, rect, style);
            drawCellText(painter, rect, e->text, e->format, style);
        }
    }
}

namespace
{

bool isFreeCell(const Sheet& sheet, int row, int column)
{
    const Sheet::Entry* e = sheet.entry(row, column);
    return (!e || e->text == 0) && !sheet.mergedArea(row, column);
}

} // namespace

// A single line of text wider than its cell spills over empty neighbours on
// the same page, as in Excel: to the right when left-aligned, to the left
// when right-aligned, to both sides when centred.
QRectF PagePainter::overflowRect(QPainter& painter, const Geometry& g, int row, int column,
                                 const QRectF& cell, const TextStyle& style) const
{
    const CellFormat& f = style.format;
    if (f.wrap || f.shrink || f.stacked)
        return cell;
    const Sheet::Entry* e = m_sheet.entry(row, column);
    const double need = naturalWidth(painter, e->text, e->format, style) + 2 * kTextPadding;
    QRectF rect = cell;
    const bool right = f.horizontal == HAlign::General || f.horizontal == HAlign::Left ||
                       f.horizontal == HAlign::Center;
    const bool left = f.horizontal == HAlign::Right || f.horizontal == HAlign::Center;
    int next = column + 1;
    int previous = column - 1;
    while (rect.width() < need) {
        const bool onPage = next <= g.cells.lastColumn;
        const bool canRight =
            right && (onPage ? isFreeCell(m_sheet, row, next) : rect.right() < g.textRight);
        const bool canLeft =
            left && previous >= g.cells.firstColumn && isFreeCell(m_sheet, row, previous);
        if (!canRight && !canLeft)
            break;
        if (canRight && onPage)
            rect.setRight(g.x(++next));
        else if (canRight)
            rect.setRight(g.textRight);
        if (canLeft)
            rect.setLeft(g.x(previous--));
    }
    if (f.horizontal == HAlign::Center) {
        // Keep the text centred on its own cell.
        const double half =
            std::min(cell.center().x() - rect.left(), rect.right() - cell.center().x());
        rect.setLeft(cell.center().x() - half);
        rect.setRight(cell.center().x() + half);
    }
    return rect;
}

// Lines are drawn as runs of equal segments, so joints show no seams.
void PagePainter::paintLines(QPainter& painter, const Geometry& g) const
{
    const auto& cells = g.cells;
    auto isDouble = [this](GridLine line) { return line.style == LineStyle::Double; };
    // Lines as printed on this page: corners at the page's edges close
    // whatever lines the neighbouring pages carry.
    auto top = [this, &cells](int row, int column) {
        const bool on = column >= cells.firstColumn && column <= cells.lastColumn &&
                        row >= cells.firstRow && row <= cells.lastRow + 1;
        return on ? m_sheet.topLine(row, column) : GridLine{};
    };
    auto left = [this, &cells](int row, int column) {
        const bool on = row >= cells.firstRow && row <= cells.lastRow &&
                        column >= cells.firstColumn && column <= cells.lastColumn + 1;
        return on ? m_sheet.leftLine(row, column) : GridLine{};
    };
    // Encoded line on the top edge of (row, column) as printed; 0 inside a merge.
    auto topCode = [this](int row, int column) -> std::uint8_t {
        const Sheet::Entry* e = m_sheet.entry(row, column);
        if (!e || !e->top)
            return 0;
        const auto area = m_sheet.mergedArea(row, column);
        return area && row > area->firstRow ? 0 : e->top;
    };
    auto leftCode = [this](int row, int column) -> std::uint8_t {
        const Sheet::Entry* e = m_sheet.entry(row, column);
        if (!e || !e->left)
            return 0;
        const auto area = m_sheet.mergedArea(row, column);
        return area && column > area->firstColumn ? 0 : e->left;
    };

    for (int row = cells.firstRow; row <= cells.lastRow + 1; ++row) {
        const double y = g.ys[std::size_t(row - cells.firstRow)];
        for (int column = cells.firstColumn; column <= cells.lastColumn;) {
            const std::uint8_t code = topCode(row, column);
            int last = column;
            while (code && last < cells.lastColumn && topCode(row, last + 1) == code)
                ++last;
            if (code) {
                const QPointF a(g.xs[std::size_t(column - cells.firstColumn)], y);
                const QPointF b(g.xs[std::size_t(last + 1 - cells.firstColumn)], y);
                const GridLine line = m_sheet.decodeLine(code);
                if (line.style == LineStyle::Thin) {
                    painter.setPen(linePen(line, Qt::SquareCap));
                    painter.drawLine(a, b);
                } else {
                    DoubleEnds ends;
                    cornerOffsets(isDouble(left(row - 1, column)), isDouble(left(row, column)),
                                  isDouble(top(row, column - 1)), &ends.firstStart,
                                  &ends.secondStart, 1);
                    cornerOffsets(isDouble(left(row - 1, last + 1)), isDouble(left(row, last + 1)),
                                  isDouble(top(row, last + 1)), &ends.firstEnd, &ends.secondEnd,
                                  -1);
                    drawDouble(painter, a, b, line, ends);
                }
            }
            column = last + 1;
        }
    }
    for (int column = cells.firstColumn; column <= cells.lastColumn + 1; ++column) {
        const double x = g.xs[std::size_t(column - cells.firstColumn)];
        for (int row = cells.firstRow; row <= cells.lastRow;) {
            const std::uint8_t code = leftCode(row, column);
            int last = row;
            while (code && last < cells.lastRow && leftCode(last + 1, column) == code)
                ++last;
            if (code) {
                const QPointF a(x, g.ys[std::size_t(row - cells.firstRow)]);
                const QPointF b(x, g.ys[std::size_t(last + 1 - cells.firstRow)]);
                const GridLine line = m_sheet.decodeLine(code);
                if (line.style == LineStyle::Thin) {
                    painter.setPen(linePen(line, Qt::SquareCap));
                    painter.drawLine(a, b);
                } else {
                    DoubleEnds ends;
                    cornerOffsets(isDouble(top(row, column - 1)), isDouble(top(row, column)),
                                  isDouble(left(row - 1, column)), &ends.firstStart,
                                  &ends.secondStart, 1);
                    cornerOffsets(isDouble(top(last + 1, column - 1)),
                                  isDouble(top(last + 1, column)), isDouble(left(last + 1, column)),
                                  &ends.firstEnd, &ends.secondEnd, -1);
                    drawDouble(painter, a, b, line, ends);
                }
            }
            row = last + 1;
        }
    }
}

void PagePainter::paintPictures(QPainter& painter, const Geometry& g) const
{
    const QRectF page(QPointF(g.xs.front(), g.ys.front()), QPointF(g.xs.back(), g.ys.back()));
    for (const Picture& p : m_sheet.pictures()) {
        const QRectF rect(g.xs.front() + m_sheet.pictureLeft(p) - g.sheetLeft,
                          g.ys.front() + m_sheet.pictureTop(p) - g.sheetTop, p.width, p.height);
        if (!rect.intersects(page))
            continue;
        const QImage image =
            QImage::fromData(reinterpret_cast<const uchar*>(p.data.data()), int(p.data.size()));
        painter.drawImage(rect, image);
    }
}

void beginPointPainting(QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    painter.scale(device->logicalDpiX() / 72.0, device->logicalDpiY() / 72.0);
}

QImage renderPage(const Sheet& sheet, int index, double dpi)
{
    const PagePainter painter(sheet);
    if (index < 0 || index >= painter.pageCount())
        return {};
    const QSizeF paper = painter.pagination().paperSize();
    QImage image(int(std::lround(paper.width() * dpi / 72)),
                 int(std::lround(paper.height() * dpi / 72)), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter p(&image);
    beginPointPainting(p);
    painter.paintPage(p, index);
    return image;
}

bool writePdf(const Sheet& sheet, const QString& path, std::string* error)
{
    const PagePainter painter(sheet);
    QPdfWriter writer(path);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     sheet.pageSetup().orientation == Orientation::Landscape
                                         ? QPageLayout::Landscape
                                         : QPageLayout::Portrait,
                                     QMarginsF()));
    QPainter p;
    if (!p.begin(&writer)) {
        if (error)
            *error = "cannot write " + path.toStdString();
        return false;
    }
    beginPointPainting(p);
    for (int i = 0; i < painter.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        painter.paintPage(p, i);
    }
    if (!p.end()) {
        if (error)
            *error = "cannot write " + path.toStdString();
        return false;
    }
    return repairPdfTextMapsInFile(path.toStdString(), error);
}

} // namespace office
