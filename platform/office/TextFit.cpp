#include "platform/office/TextFit.h"

#include "platform/office/FontResolver.h"
#include "platform/text/ByteText.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>
#include <QString>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace office
{

namespace
{

constexpr double kDefaultPitchEms = 1.2;
// LibreOffice rounds a line's height up: by up to 2 % of a face's ascent
// plus descent at small sizes (measured on its PDFs).
constexpr double kLineRounding = 1.02;

// Whole half points, rounded down (a hair of slack for binary fractions).
double halfPointsBelow(double size)
{
    return std::floor(size * 2 + 1e-9) / 2;
}

// Widths of the characters in em, line breaks as -1.
std::vector<double> charEms(std::string_view text)
{
    std::vector<double> ems;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if ((lead & 0xC0) == 0x80 || lead == '\r')
            continue;
        ems.push_back(lead == '\n' ? -1 : estimatedCharEms(lead));
    }
    return ems;
}

// Lines of a wrapped text laid into `room` em, breaking anywhere.
int wrappedLines(const std::vector<double>& ems, double room)
{
    int lines = 1;
    double used = 0;
    for (const double em : ems) {
        if (em < 0) {
            ++lines;
            used = 0;
        } else if (used > 0 && used + em > room + 1e-9) {
            ++lines;
            used = em;
        } else {
            used += em;
        }
    }
    return lines;
}

bool fits(const std::vector<double>& ems, double size, double pitchEms, double width, double height,
          bool stacked, bool wrap)
{
    const double roomWidth = width - 2 * kCellTextPadding;
    const double pitch = pitchEms * size;
    if (stacked) {
        double count = 0, widest = 0;
        for (const double em : ems)
            if (em >= 0) {
                ++count;
                widest = std::max(widest, em);
            }
        const double perColumn =
            wrap ? std::max(1.0, std::floor((height - 2) / pitch + 1e-9)) : std::max(count, 1.0);
        const double columns = std::ceil(count / perColumn);
        // Columns of a wrapped stack go to other programs as lines of
        // whole ems (the xlsx writer's).
        if (wrap && columns > 1)
            widest = 1;
        return std::min(perColumn, count) * pitch <= height - 2 + 1e-9 &&
               columns * widest * size <= roomWidth + 1e-9;
    }
    if (wrap)
        return wrappedLines(ems, roomWidth / size) * pitch <= height + 1e-9;
    double line = 0;
    for (const double em : ems)
        line += std::max(em, 0.0);
    return line * size <= roomWidth + 1e-9 && pitch + 2 <= height + 1e-9;
}

} // namespace

double shrunkStackSize(double size, double count, double pitchEm, double widestEm,
                       double roomHeight, double roomWidth)
{
    if (!(count > 0 && pitchEm > 0 && roomHeight > 0 && roomWidth > 0 && size > 0))
        return size;
    const double heightScale = roomHeight / (count * pitchEm * size);
    double scale = std::min(1.0, heightScale);
    if (size * heightScale > kMinDrawnFontSize && widestEm > 0)
        scale = std::min(scale, roomWidth / (widestEm * size));
    if (scale >= 1)
        return size;
    return std::max(kMinDrawnFontSize, halfPointsBelow(size * scale));
}

double widestLineEms(std::string_view text)
{
    double ems = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        const char32_t c = text::firstCodePoint(rest);
        const bool wide =
            text::isHanzi(c) || (c >= 0x3000 && c <= 0xD7FF) || (c >= 0xFF01 && c <= 0xFF60);
        ems += wide ? 1.0 : 1.25;
        i += std::min(rest.size(), text::utf8SequenceLength(static_cast<unsigned char>(rest[0])));
    }
    return ems;
}

double drawnFontSize(double size)
{
    return std::max(kMinDrawnFontSize, std::floor(size + 0.5));
}

double drawnLineWidth(std::string_view text, std::string_view fontName, bool bold, double size)
{
    const double drawn = drawnFontSize(size);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        double ems = 0;
        for (const char c : text)
            if (const auto lead = static_cast<unsigned char>(c);
                (lead & 0xC0) != 0x80 && lead != '\r' && lead != '\n')
                ems += estimatedCharEms(lead);
        return ems * drawn;
    }
    QString line = QString::fromUtf8(text.data(), qsizetype(text.size()));
    line.remove(QChar(u'\r'));
    line.remove(QChar(u'\n'));
    QFont font;
    font.setFamilies(drawingFamilies(
        resolveFontFamily(QString::fromUtf8(fontName.data(), qsizetype(fontName.size())))));
    font.setPixelSize(int(drawn));
    font.setBold(bold);
    return QFontMetricsF(font).horizontalAdvance(line);
}

double shrunkLineSize(double size, double width, double roomWidth)
{
    if (!(size > 0 && width > roomWidth && roomWidth > 0))
        return size;
    const double ems = width / drawnFontSize(size);
    return std::max(kMinDrawnFontSize, std::floor(roomWidth / ems + 1e-9));
}

double linePitchEms(std::string_view fontName)
{
    const double em =
        excelLineSpacing(QString::fromUtf8(fontName.data(), qsizetype(fontName.size())));
    return em > 0 ? em : kDefaultPitchEms;
}

double stackPitchEms(std::string_view fontName)
{
    const QString name = QString::fromUtf8(fontName.data(), qsizetype(fontName.size()));
    const double em = excelLineSpacing(name);
    if (em > 0)
        return em;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return kDefaultPitchEms;
    // The painter asks from the window thread, the writer from the save's.
    static std::mutex guard;
    static QHash<QString, double> cache;
    const std::lock_guard<std::mutex> lock(guard);
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    // Metrics at a large size, free of the rounding to pixels.
    constexpr int kPixels = 1000;
    QFont font;
    font.setFamilies(drawingFamilies(resolveFontFamily(name)));
    font.setPixelSize(kPixels);
    const QFontMetricsF metrics(font);
    double pitch = (metrics.ascent() + metrics.descent()) / kPixels * kLineRounding;
    if (!QRawFont::fromFont(font).supportsCharacter(QChar(u'\u4E00')))
        pitch = std::max(pitch, kFallbackStackPitchEms);
    cache.insert(name, pitch);
    return pitch;
}

double fittingFontSize(std::string_view text, std::string_view fontName, double size, double width,
                       double height, bool stacked, bool wrap)
{
    const std::vector<double> ems = charEms(text);
    const double pitchEms = stacked ? stackPitchEms(fontName) : linePitchEms(fontName);
    if (ems.empty() || fits(ems, size, pitchEms, width, height, stacked, wrap))
        return size;
    for (double s = halfPointsBelow(size - 0.5); s > kMinDrawnFontSize; s -= 0.5)
        if (fits(ems, s, pitchEms, width, height, stacked, wrap))
            return s;
    return kMinDrawnFontSize;
}

} // namespace office
