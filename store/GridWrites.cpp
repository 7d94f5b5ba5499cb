#include "store/GridWrites.h"

#include "platform/db/Transaction.h"
#include "store/RowRenames.h"

namespace store
{

namespace
{

const char* columnName(int column)
{
    switch (column) {
    case GridName:
        return "mz";
    case GridParent:
        return "fbh";
    case GridGeneration:
        return "sdh";
    case GridRelation:
        return "fz";
    case GridBiography:
        return "js";
    case GridLiving:
        return "zf";
    default:
        return nullptr;
    }
}

} // namespace

EditResult writeGridCell(db::Connection& conn, const std::string& genealogyId,
                         const std::string& table, int bh, int column, const std::string& text)
{
    const auto id = volumeIdentifier(table);
    const char* name = columnName(column);
    if (!id || !name)
        return EditResult::failure("无效的列");
    db::Value value{text};
    if (column == GridParent || column == GridGeneration) {
        const auto number = parseSmallInt(text);
        if (!number)
            return EditResult::failure("不是有效的整数");
        value = db::Value(static_cast<long long>(*number));
    } else if (column == GridName) {
        value = db::Value(trimBlanks(text));
    }
    if (const auto* typed = std::get_if<std::string>(&value))
        if (const auto why = textTooLong(name, *typed))
            return EditResult::failure(*why);
    const db::Value key(static_cast<long long>(bh));
    const auto before = readRow(conn, table, bh);
    const bool exists = before.has_value();
    if (!exists && column == GridName && std::get<std::string>(value).empty())
        return EditResult::failure("名字不能为空");
    const std::string sql = exists ? "update " + *id + " set " + name + "=? where bh=?"
                                   : "INSERT INTO " + *id + " (" + name + ",bh) values (?,?)";
    auto writeCell = [&] {
        // The true father starts as the parent, as for a member added one by one.
        return conn.execute(sql, {value, key}) &&
               (column != GridParent ||
                conn.execute("update " + *id + " set zfbh=fbh where bh=? and zfbh is null", {key}));
    };
    if (exists && column == GridName)
        return storeNameWithPhoto(conn, genealogyId, table, bh, before->mz,
                                  std::get<std::string>(value), writeCell);
    db::Transaction tx(conn);
    if (!tx.ok() || !writeCell() || !tx.commit())
        return EditResult::failure(conn.lastError());
    return EditResult::success();
}

} // namespace store
