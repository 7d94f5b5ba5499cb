#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Value.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"

#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

// A genealogy in a temporary user folder: its database with a catalogue and,
// on request, volumes and rows.
class GenealogyFixture
{
  public:
    static inline const std::string kId = "湖南长沙张氏宗谱百忍堂";

    GenealogyFixture()
    {
        qputenv("ZONGPU_HOME", m_home.path().toUtf8());
        store::resetProgramState();
        store::programState().genealogyId = kId;
        store::programState().textMode = store::Simplified;
        store::programState().volumeTypeChoices = {"传记", "世系"};
        std::string error;
        if (!store::createGenealogyDatabase(kId, &error))
            qFatal("cannot create the fixture database: %s", error.c_str());
        if (!m_connection.open(path()))
            qFatal("cannot open the fixture database");
    }

    std::string path() const { return store::databasePath(kId).string(); }
    db::Connection& db() { return m_connection; }

    void exec(const std::string& sql, const std::vector<db::Value>& params = {})
    {
        if (!m_connection.execute(sql, params))
            qFatal("fixture statement failed: %s (%s)", sql.c_str(),
                   m_connection.lastError().c_str());
    }

    // Volumes 1 .. n, with their tables; `types` gives nx per volume (世系
    // when missing).
    void addVolumes(int n, const std::vector<std::string>& types = {});

    // One row of a volume table.
    void addRow(const std::string& table, int bh, const std::string& mz, int fbh, int sdh,
                const std::string& fz = {}, const std::string& zf = "1", const std::string& js = {},
                const std::string& li = {}, const std::string& zz = {}, const std::string& xc = "0")
    {
        exec("INSERT INTO \"" + table +
                 "\" (bh, mz, fbh, zfbh, sdh, zhn, ph, fz, js, zf, li, zz, xc)"
                 " VALUES (?, ?, ?, ?, ?, '子', '1', ?, ?, ?, ?, ?, ?)",
             {db::Value(static_cast<long long>(bh)), db::Value(mz),
              db::Value(static_cast<long long>(fbh)), db::Value(static_cast<long long>(fbh)),
              db::Value(static_cast<long long>(sdh)), db::Value(fz), db::Value(js), db::Value(zf),
              db::Value(li), db::Value(zz), db::Value(xc)});
    }

    // A text of one row, or of a query's first column.
    std::string text(const std::string& sql, const std::vector<db::Value>& params = {});
    long long number(const std::string& sql, const std::vector<db::Value>& params = {});
    bool tableExists(const std::string& name)
    {
        return number("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                      {db::Value(name)}) == 1;
    }

  private:
    QTemporaryDir m_home;
    db::Connection m_connection;
};
