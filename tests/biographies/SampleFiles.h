#pragma once

// With ZONGPU_SAMPLE_DIR set, the outputs' preview pages (PNG) and saved
// workbooks are kept there, to be compared with other spreadsheet programs.

#include "platform/office/PagePainter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

inline void keepSample(const office::Sheet& sheet, const QString& name)
{
    const QString folder = qEnvironmentVariable("ZONGPU_SAMPLE_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    for (int i = 0; i < office::PagePainter(sheet).pageCount(); ++i)
        office::renderPage(sheet, i, 60)
            .save(folder + QStringLiteral("/%1-%2.png").arg(name).arg(i + 1));
}

inline void keepFile(const QString& path, const QString& name)
{
    const QString folder = qEnvironmentVariable("ZONGPU_SAMPLE_DIR");
    if (folder.isEmpty())
        return;
    const QString copy = folder + QLatin1Char('/') + name + QStringLiteral(".xlsx");
    QFile::remove(copy);
    QFile::copy(path, copy);
}
