#pragma once

// Cells of a saved .xlsx file as other programs read them.

#include "support/ZipEntry.h"

#include <QList>
#include <QString>
#include <QXmlStreamReader>

namespace testsupport
{

// Font size of a cell of sheet 1 in a saved file, from its style's font.
inline double cellFontSize(const QString& path, const QString& ref)
{
    QList<double> sizes;
    QList<int> fontOfXf;
    QXmlStreamReader styles(zipEntry(path, QStringLiteral("xl/styles.xml")));
    bool inFonts = false, inCellXfs = false;
    while (!styles.atEnd()) {
        styles.readNext();
        const auto name = styles.name();
        if (name == u"fonts")
            inFonts = styles.isStartElement();
        else if (name == u"cellXfs")
            inCellXfs = styles.isStartElement();
        else if (inFonts && styles.isStartElement() && name == u"sz")
            sizes.append(styles.attributes().value(QStringLiteral("val")).toDouble());
        else if (inCellXfs && styles.isStartElement() && name == u"xf")
            fontOfXf.append(styles.attributes().value(QStringLiteral("fontId")).toInt());
    }
    QXmlStreamReader sheet(zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (sheet.isStartElement() && sheet.name() == u"c" &&
            sheet.attributes().value(QStringLiteral("r")) == ref)
            return sizes.value(
                fontOfXf.value(sheet.attributes().value(QStringLiteral("s")).toInt()));
    }
    return 0;
}

} // namespace testsupport
