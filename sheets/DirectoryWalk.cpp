#include "sheets/DirectoryWalk.h"

#include "platform/db/Recordset.h"

namespace sheets {

namespace {

constexpr int kLevels = 5;

std::vector<store::VolumeRow> select(db::Connection& conn, const std::string& sql, int key)
{
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open(sql, {db::Value(static_cast<long long>(key))}))
        return {};
    return store::rowsFromRecordset(rs);
}

void visitRow(const store::VolumeRow& row, int level, const ChildrenFunction& children,
              const VisitFunction& visit)
{
    visit({level, MemberVisit::Arriving, &row, -1});
    if (level == kLevels) {
        visit({level, MemberVisit::Leaving, &row, -1});
        return;
    }
    const std::vector<store::VolumeRow> kids = children(row.bh);
    for (const store::VolumeRow& child : kids)
        visitRow(child, level + 1, children, visit);
    visit({level, MemberVisit::Leaving, &row, int(kids.size())});
}

} // namespace

ChildrenFunction queryChildren(db::Connection& conn, const std::string& table)
{
    const auto id = store::volumeIdentifier(table);
    const std::string sql = id ? "select * from " + *id + " where fbh=? order by bh" : std::string();
    return [&conn, sql](int parentBh) {
        return sql.empty() ? std::vector<store::VolumeRow>{} : select(conn, sql, parentBh);
    };
}

std::vector<store::VolumeRow> firstLevelRows(db::Connection& conn, const std::string& table,
                                             int directoryBh)
{
    const auto id = store::volumeIdentifier(table);
    if (!id)
        return {};
    return select(conn, "select * from " + *id + " where fbh=? and fbh<>0 order by sdh asc, bh asc",
                  directoryBh);
}

void walkGenerations(const std::vector<store::VolumeRow>& firstLevel,
                     const ChildrenFunction& children, const VisitFunction& visit)
{
    for (const store::VolumeRow& row : firstLevel)
        visitRow(row, 1, children, visit);
}

DirectoryWalk walkDirectoryGenerations(db::Connection& conn, const std::string& table,
                                       int directoryBh, const VisitFunction& visit)
{
    DirectoryWalk walk;
    walk.directoryBh = directoryBh;
    const std::vector<store::VolumeRow> first = firstLevelRows(conn, table, directoryBh);
    if (!first.empty())
        walk.firstGeneration = first.front().sdh;
    walkGenerations(first, queryChildren(conn, table), visit);
    return walk;
}

std::vector<DirectoryEntry> directoryEntries(db::Connection& conn, const std::string& table)
{
    std::vector<DirectoryEntry> out;
    const auto id = store::volumeIdentifier(table);
    if (!id)
        return out;
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select bh, mz from " + *id + " where fbh=0 order by sdh asc, bh asc"))
        return out;
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
        out.push_back({int(rs.integer(0)), rs.text(1)});
    return out;
}

} // namespace sheets
