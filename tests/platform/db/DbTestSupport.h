#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/Schema.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <string>

// Small helpers shared by the database tests.
namespace dbtest
{

inline QByteArray bytes(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

inline std::string pathIn(const QTemporaryDir& dir, const char* name)
{
    return dir.filePath(QString::fromUtf8(name)).toStdString();
}

inline QByteArray fileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeFile(const std::string& path, const QByteArray& content)
{
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

inline QStringList filesIn(const QTemporaryDir& dir)
{
    return QDir(dir.path())
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A new database with the catalogue and the volume table 卷零一.
inline void makeGenealogyDatabase(const std::string& path)
{
    std::string error;
    QVERIFY2(db::createDatabase(path, &error), error.c_str());
    db::Connection connection;
    QVERIFY2(connection.open(path), connection.lastError().c_str());
    QVERIFY2(connection.execute(db::catalogCreateSql()), connection.lastError().c_str());
    QVERIFY2(connection.execute(db::volumeTableCreateSql("卷零一")),
             connection.lastError().c_str());
}

// Opens `connection` on a new genealogy database test.db in `dir`, made
// afresh (an older one is removed first).
inline void reopenFresh(const QTemporaryDir& dir, db::Connection& connection)
{
    QVERIFY(dir.isValid());
    const std::string path = pathIn(dir, "test.db");
    connection.close();
    QFile::remove(QString::fromStdString(path));
    makeGenealogyDatabase(path);
    QVERIFY(connection.open(path));
}

} // namespace dbtest
