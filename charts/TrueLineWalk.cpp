#include "charts/TrueLineWalk.h"

#include "charts/GenerationText.h"
#include "platform/db/Recordset.h"
#include "platform/text/ByteText.h"
#include "platform/text/ChineseScript.h"
#include "store/VolumeRows.h"

#include <memory>
#include <unordered_map>

namespace charts
{

namespace
{

const std::string kFullWidthSpace = "\u3000";

// A row's true father; a row entered without one (the add-members grid)
// hangs under its parent.
const std::string kTrueFather = "coalesce(zfbh, fbh)";

// Rows whose true father can equal a member's bh.
const std::string kIntegerTrueFather = "typeof(" + kTrueFather + ")='integer'";

void walkLevel(std::vector<OutlineCursor>& cursors, int level, const TrueChildrenFunction& children,
               const OutlineVisit& visit)
{
    OutlineCursor& cursor = cursors[std::size_t(level - 1)];
    const int count = cursor.recordCount();
    for (int i = 1; i <= count; ++i) {
        cursor.position = i;
        visit(cursors, level);
        if (level < kTrueLineLevels) {
            cursors[std::size_t(level)] = {children(cursor.current().bh), 0};
            walkLevel(cursors, level + 1, children, visit);
        }
    }
}

std::string shownName(const std::string& mz, const OutlineStyle& style)
{
    return style.traditional ? text::convertToTraditional(mz) : mz;
}

std::vector<OutlineMember> members(db::Connection& conn, const std::string& sql,
                                   const std::vector<db::Value>& params)
{
    db::Recordset rs;
    rs.bind(conn);
    std::vector<OutlineMember> out;
    if (!rs.open(sql, params))
        return out;
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
        out.push_back({int(rs.integer("bh")), rs.text("mz"), rs.text("sdh")});
    return out;
}

TrueChildrenFunction noTrueChildren()
{
    return [](int) { return std::vector<OutlineMember>{}; };
}

// Every member's true children, read with one query whose rows carry their
// true father as tf: each list keeps the query's order.
TrueChildrenFunction trueChildren(db::Connection& conn, const std::string& sql)
{
    auto byFather = std::make_shared<std::unordered_map<int, std::vector<OutlineMember>>>();
    db::Recordset rs;
    rs.bind(conn);
    if (rs.open(sql)) {
        const int n = rs.recordCount();
        for (int i = 0; i < n; ++i, rs.moveNext())
            (*byFather)[int(rs.integer("tf"))].push_back(
                {int(rs.integer("bh")), rs.text("mz"), rs.text("sdh")});
    }
    return [byFather](int bh) {
        const auto it = byFather->find(bh);
        return it == byFather->end() ? std::vector<OutlineMember>{} : it->second;
    };
}

} // namespace

void walkTrueLine(const std::vector<OutlineMember>& firstLevel,
                  const TrueChildrenFunction& children, const OutlineVisit& visit)
{
    std::vector<OutlineCursor> cursors(kTrueLineLevels);
    cursors[0] = {firstLevel, 0};
    walkLevel(cursors, 1, children, visit);
}

std::string formatOutlineRow(const OutlineCursor& cursor, int position, const std::string& prefix,
                             const OutlineStyle& style)
{
    const OutlineMember& member = cursor.rows[std::size_t(position - 1)];
    std::string name = shownName(member.mz, style);
    if (text::byteLength(name) == 2)
        name = text::leftBytes(style.surname, 2) + name;
    const int n = cursor.recordCount();
    const std::string& connector =
        (n == 1 || position == n) ? style.glyphs.bottomLeftCorner : style.glyphs.teeRight;
    return prefix + connector + generationText(member.sdh) + name;
}

std::string outlineRowText(const std::vector<OutlineCursor>& cursors, int level,
                           const OutlineStyle& style)
{
    const OutlineCursor& cursor = cursors[std::size_t(level - 1)];
    if (level == 1) {
        const int n = cursor.recordCount();
        const int i = cursor.position;
        const std::string& connector = n == 1   ? style.glyphs.marker
                                       : i == 1 ? style.glyphs.topLeftCorner
                                       : i == n ? style.glyphs.bottomLeftCorner
                                                : style.glyphs.teeRight;
        return connector + generationText(cursor.current().sdh) +
               shownName(cursor.current().mz, style);
    }
    std::string prefix;
    for (int j = 1; j < level; ++j) {
        const OutlineCursor& above = cursors[std::size_t(j - 1)];
        prefix += above.position < above.recordCount() ? style.glyphs.vertical : kFullWidthSpace;
    }
    return formatOutlineRow(cursor, cursor.position, prefix, style);
}

std::vector<std::string> outlineRows(const std::vector<OutlineMember>& firstLevel,
                                     const TrueChildrenFunction& children,
                                     const OutlineStyle& style)
{
    std::vector<std::string> rows;
    walkTrueLine(firstLevel, children, [&](const std::vector<OutlineCursor>& cursors, int level) {
        rows.push_back(outlineRowText(cursors, level, style));
    });
    return rows;
}

std::vector<OutlineMember> fullChartFirstLevel(db::Connection& conn, const std::string& table)
{
    const auto id = store::volumeIdentifier(table);
    if (!id)
        return {};
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select min(" + kTrueFather + ") from " + *id + " where " + kTrueFather + ">0") ||
        rs.isNull(0))
        return {};
    return members(conn,
                   "select bh, mz, sdh from " + *id + " where " + kTrueFather +
                       "=? and fbh<>0 order by " + kTrueFather + " asc, sdh asc, bh asc",
                   {store::sqlNumber(rs.integer(0))});
}

TrueChildrenFunction fullChartChildren(db::Connection& conn, const std::string& table)
{
    const auto id = store::volumeIdentifier(table);
    if (!id)
        return noTrueChildren();
    return trueChildren(conn, "select bh, mz, sdh, " + kTrueFather + " as tf from " + *id +
                                  " where fbh>0 and " + kIntegerTrueFather + " order by bh asc");
}

int trueLineRowCount(db::Connection& conn, const std::string& table)
{
    const auto id = store::volumeIdentifier(table);
    db::Recordset rs;
    rs.bind(conn);
    if (!id || !rs.open("select count(*) from " + *id + " where " + kTrueFather + ">0"))
        return 0;
    return int(rs.integer(0));
}

std::vector<OutlineMember> branchesFirstLevel(db::Connection& conn, const std::string& table,
                                              const std::string& name)
{
    const auto id = store::volumeIdentifier(table);
    if (!id || name.empty())
        return {};
    const std::string sql = "select bh, mz, sdh, " + kTrueFather + " as zfbh, fbh from " + *id +
                            " where mz=? order by bh asc limit 1";
    db::Recordset rs;
    rs.bind(conn);
    for (const std::string& form : {text::convertToSimplified(name), name}) {
        if (!rs.open(sql, {db::Value(form)}) || rs.recordCount() == 0)
            continue;
        if (rs.isNull("zfbh") || rs.integer("fbh") == 0)
            return {};
        return {{int(rs.integer("bh")), rs.text("mz"), rs.text("sdh")}};
    }
    return {};
}

TrueChildrenFunction branchesChildren(db::Connection& conn, const std::string& table)
{
    const auto id = store::volumeIdentifier(table);
    if (!id)
        return noTrueChildren();
    return trueChildren(conn, "select bh, mz, sdh, " + kTrueFather + " as tf from " + *id +
                                  " where " + kIntegerTrueFather + " order by bh asc");
}

} // namespace charts
