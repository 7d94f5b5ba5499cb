#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// One member of a zip file (an .xlsx part), read with the unzip tool.
inline QByteArray zipEntry(const QString& zipPath, const QString& member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zipPath, member});
    unzip.waitForFinished(30000);
    return unzip.readAllStandardOutput();
}
