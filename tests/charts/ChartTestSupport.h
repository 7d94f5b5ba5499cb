#pragma once

// A small genealogy written row by row for the chart tests, the options a
// chart is made with, and the sheet read back.

#include "charts/ChartOptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "sheets/ExcelSession.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"
#include "store/VolumeRows.h"
#include "support/SheetCells.h"
#include "support/TestHome.h"

#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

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

using testsupport::sheet1;
using testsupport::text;

// Options for a chart of `directories` of 卷零一, in 华文中宋.
inline charts::ChartOptions optionsFor(db::Connection& conn,
                                       std::vector<sheets::DirectoryEntry> directories,
                                       const std::string& genealogyName,
                                       const std::string& hallName = {})
{
    charts::ChartOptions o;
    o.connection = &conn;
    o.outputVolume = kVolume;
    o.directories = std::move(directories);
    o.genealogyName = genealogyName;
    o.hallName = hallName;
    o.fontName = "华文中宋";
    return o;
}

// Before each test: `conn` closed, an empty user folder, simplified text and
// no workbook.
inline void startTest(db::Connection& conn, const QTemporaryDir& home)
{
    conn.close();
    testsupport::useFreshHome(home);
    store::programState().textMode = store::Simplified;
    sheets::releaseExcelSession();
}

} // namespace chartsupport
