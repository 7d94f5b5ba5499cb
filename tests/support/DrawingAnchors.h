#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QXmlStreamReader>

// How a picture of a saved drawing part is anchored (EMU; cells 0-based): the
// kind of anchor ("oneCellAnchor", "twoCellAnchor", "absoluteAnchor"), the
// cell under its top-left corner with the offset into it, and the extent the
// anchor gives (-1 when it gives none, as a two-cell anchor does).
struct DrawingAnchor {
    QString kind;
    int column = -1;
    qint64 columnOffset = -1;
    int row = -1;
    qint64 rowOffset = -1;
    qint64 width = -1;
    qint64 height = -1;
    bool hasTo = false;
};

inline QList<DrawingAnchor> drawingAnchors(const QByteArray& drawing)
{
    QList<DrawingAnchor> anchors;
    QXmlStreamReader xml(drawing);
    int depth = 0;       // of the element being read, the root at 1
    int anchorDepth = 0; // of the anchor being read; 0 outside
    bool inFrom = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            const auto name = xml.name();
            if (name.endsWith(u"Anchor") && !anchorDepth) {
                anchorDepth = depth;
                anchors.append({name.toString()});
            } else if (anchorDepth && depth == anchorDepth + 1 && name == u"from") {
                inFrom = true;
            } else if (anchorDepth && depth == anchorDepth + 1 && name == u"to") {
                anchors.last().hasTo = true;
            } else if (anchorDepth && depth == anchorDepth + 1 && name == u"ext") {
                anchors.last().width = xml.attributes().value(QStringLiteral("cx")).toLongLong();
                anchors.last().height = xml.attributes().value(QStringLiteral("cy")).toLongLong();
            } else if (inFrom) {
                const qint64 value = xml.readElementText().toLongLong();
                --depth; // readElementText leaves the element
                DrawingAnchor& a = anchors.last();
                if (name == u"col")
                    a.column = int(value);
                else if (name == u"colOff")
                    a.columnOffset = value;
                else if (name == u"row")
                    a.row = int(value);
                else if (name == u"rowOff")
                    a.rowOffset = value;
            }
        } else if (xml.isEndElement()) {
            if (depth == anchorDepth)
                anchorDepth = 0;
            else if (inFrom && depth == anchorDepth + 1)
                inFrom = false;
            --depth;
        }
    }
    return anchors;
}
