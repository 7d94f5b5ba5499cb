#include "store/VolumeRows.h"

#include "platform/db/Recordset.h"
#include "platform/db/TableName.h"

#include <charconv>
#include <set>

namespace store
{

namespace
{

// Numbers of a volume row's columns in a recordset, found once for all its
// rows (-1 for a column not selected).
struct VolumeRowColumns {
    explicit VolumeRowColumns(const db::Recordset& rs)
        : bh(rs.columnIndex("bh")), mz(rs.columnIndex("mz")), fbh(rs.columnIndex("fbh")),
          zfbh(rs.columnIndex("zfbh")), sdh(rs.columnIndex("sdh")), zhn(rs.columnIndex("zhn")),
          ph(rs.columnIndex("ph")), fz(rs.columnIndex("fz")), js(rs.columnIndex("js")),
          zf(rs.columnIndex("zf")), li(rs.columnIndex("li")), zz(rs.columnIndex("zz")),
          xc(rs.columnIndex("xc"))
    {
    }
    int bh, mz, fbh, zfbh, sdh, zhn, ph, fz, js, zf, li, zz, xc;
};

VolumeRow rowAt(const db::Recordset& rs, const VolumeRowColumns& c)
{
    VolumeRow r;
    r.bh = int(rs.integer(c.bh));
    r.mz = rs.text(c.mz);
    r.fbh = int(rs.integer(c.fbh));
    r.zfbh = int(rs.integer(c.zfbh));
    r.sdh = int(rs.integer(c.sdh));
    r.zhn = rs.text(c.zhn);
    r.ph = rs.text(c.ph);
    r.fz = rs.text(c.fz);
    r.js = rs.text(c.js);
    r.zf = rs.text(c.zf);
    r.li = rs.text(c.li);
    r.zz = rs.text(c.zz);
    r.xc = rs.text(c.xc);
    return r;
}

} // namespace

VolumeRow rowFromRecordset(const db::Recordset& rs)
{
    return rowAt(rs, VolumeRowColumns(rs));
}

std::vector<VolumeRow> rowsFromRecordset(db::Recordset& rs)
{
    std::vector<VolumeRow> rows;
    rows.reserve(std::size_t(rs.recordCount()));
    const VolumeRowColumns columns(rs);
    rs.moveFirst();
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
        rows.push_back(rowAt(rs, columns));
    return rows;
}

std::optional<std::string> volumeIdentifier(const std::string& table)
{
    if (table == "卷目录")
        return std::nullopt;
    return db::tableIdentifier(table);
}

std::optional<VolumeRow> readRow(db::Connection& conn, const std::string& table, int bh)
{
    const auto id = volumeIdentifier(table);
    if (!id)
        return std::nullopt;
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select * from " + *id + " where bh=?", {db::Value(static_cast<long long>(bh))}) ||
        rs.recordCount() == 0)
        return std::nullopt;
    return rowFromRecordset(rs);
}

int maxRowNumber(db::Connection& conn, const std::string& table)
{
    const auto id = volumeIdentifier(table);
    if (!id)
        return 0;
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select max(bh) from " + *id))
        return 0;
    return int(rs.integer(0));
}

std::optional<VolumeRow> chartDirectory(db::Connection& conn, const std::string& table, int bh)
{
    std::set<int> seen;
    std::optional<VolumeRow> row = readRow(conn, table, bh);
    while (row && row->fbh != 0) {
        if (!seen.insert(row->bh).second)
            return std::nullopt;
        row = readRow(conn, table, row->fbh);
    }
    return row;
}

std::vector<VolumeRow> descendantsByFbh(db::Connection& conn, const std::string& table, int bh)
{
    std::vector<VolumeRow> out;
    const auto id = volumeIdentifier(table);
    if (!id)
        return out;
    db::Recordset rs;
    rs.bind(conn);
    std::set<int> seen{bh};
    std::vector<int> frontier{bh};
    while (!frontier.empty()) {
        std::vector<int> next;
        for (int parent : frontier) {
            if (!rs.open("select * from " + *id + " where fbh=? order by bh",
                         {db::Value(static_cast<long long>(parent))}))
                continue;
            for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext()) {
                VolumeRow r = rowFromRecordset(rs);
                if (!seen.insert(r.bh).second)
                    continue;
                next.push_back(r.bh);
                out.push_back(std::move(r));
            }
        }
        frontier = std::move(next);
    }
    return out;
}

std::string trimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<std::string> textTooLong(std::string_view column, const std::string& text)
{
    struct Limit {
        std::string_view column;
        const char* field;
        std::size_t characters;
    };
    static constexpr Limit limits[] = {
        {"mz", "名字", 50}, {"zhn", "关系", 2},     {"ph", "排行", 2},  {"fz", "父名", 8},
        {"zf", "在否", 1},  {"li", "联系方式", 50}, {"zz", "住址", 50}, {"xc", "显示照片", 1},
    };
    for (const Limit& limit : limits) {
        if (limit.column != column)
            continue;
        std::size_t characters = 0; // UTF-8: every byte but continuation bytes starts one
        for (const char c : text)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        if (characters <= limit.characters)
            return std::nullopt;
        return std::string(limit.field) + "不能超过" + std::to_string(limit.characters) + "个字";
    }
    return std::nullopt;
}

std::optional<int> parseSmallInt(const std::string& text)
{
    const std::string trimmed = trimBlanks(text);
    if (trimmed.empty())
        return std::nullopt;
    const char* begin = trimmed.data();
    const char* end = trimmed.data() + trimmed.size();
    if (*begin == '+')
        ++begin;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || value < -32768 || value > 32767)
        return std::nullopt;
    return value;
}

} // namespace store
