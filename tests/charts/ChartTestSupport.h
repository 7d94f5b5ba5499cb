#pragma once

// A small genealogy written row by row for the chart tests.

#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "sheets/ExcelSession.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"
#include "store/VolumeRows.h"

#include <string>

namespace chartsupport
{

inline const std::string kId = "湖南长沙张氏宗谱百忍堂";
inline const std::string kVolume = "卷零一";

// A genealogy with one lineage volume 卷零一 (description `js`), open on `conn`.
inline void makeGenealogy(db::Connection& conn, const std::string& js = "长房")
{
    store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂");
    store::createGenealogyDatabase(kId);
    conn.open(store::databasePath(kId).string());
    conn.execute(db::volumeTableCreateSql(kVolume));
    conn.execute("insert into 卷目录 (bh,mz,sdh,nx,js) values (1,?,1,'世系',?)",
                 {db::Value(kVolume), db::Value(js)});
    store::programState().genealogyId = kId;
}

inline void addRow(db::Connection& conn, int bh, const std::string& name, int fbh, int sdh,
                   const std::string& fz = {})
{
    conn.execute("insert into 卷零一 (bh,mz,fbh,zfbh,sdh,fz) values (?,?,?,?,?,?)",
                 {db::Value(static_cast<long long>(bh)), db::Value(name),
                  db::Value(static_cast<long long>(fbh)), db::Value(static_cast<long long>(fbh)),
                  db::Value(static_cast<long long>(sdh)), db::Value(fz)});
}

inline office::Sheet& sheet1()
{
    return *sheets::activeSheet();
}

} // namespace chartsupport
