#include "store/DirectoryEdits.h"

#include <algorithm>

#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "store/MemberEdits.h"
#include "store/RowRenames.h"

namespace store
{

namespace
{
int directoryCount(db::Connection& conn, const std::string& id)
{
    db::Recordset rs;
    rs.bind(conn);
    return rs.open("select count(*) from " + id + " where fbh=0") ? int(rs.integer(0)) : 0;
}
} // namespace

int proposedDirectoryPosition(db::Connection& conn, const std::string& table, int selectedBh,
                              int& insertAfterPosition)
{
    const auto id = volumeIdentifier(table);
    if (const auto directory = chartDirectory(conn, table, selectedBh))
        insertAfterPosition = directory->sdh;
    const int count = id ? directoryCount(conn, *id) : 0;
    if (count == 0)
        return 1;
    return std::clamp(insertAfterPosition, 0, count) + 1;
}

EditResult insertDirectory(db::Connection& conn, const std::string& table, int bh,
                           const std::string& typedName, int position)
{
    const auto id = volumeIdentifier(table);
    if (!id || position < 1)
        return EditResult::failure("位置无效");
    if (const auto why = textTooLong("mz", storedName(typedName)))
        return EditResult::failure(*why);
    db::Transaction tx(conn);
    if (!tx.ok())
        return EditResult::failure(conn.lastError());
    if (!conn.execute("update " + *id + " set sdh=sdh+1 where fbh=0 and sdh>=?",
                      {sqlNumber(position)}) ||
        !conn.execute("INSERT INTO " + *id + " (bh,mz,fbh,zfbh,sdh) values (?,?,0,0,?)",
                      {sqlNumber(bh), db::Value(storedName(typedName)), sqlNumber(position)}) ||
        !tx.commit())
        return EditResult::failure(conn.lastError());
    return EditResult::success();
}

EditResult renameDirectory(db::Connection& conn, const std::string& genealogyId,
                           const std::string& table, int bh, const std::string& typedName,
                           const std::string& position)
{
    const auto id = volumeIdentifier(table);
    const auto sdh = parseSmallInt(position);
    if (!id || !sdh)
        return EditResult::failure("位置不是有效的整数");
    const auto before = readRow(conn, table, bh);
    if (!before)
        return EditResult::failure("记录不存在");
    const std::string name = storedName(typedName);
    if (const auto why = textTooLong("mz", name))
        return EditResult::failure(*why);
    return storeNameWithPhoto(conn, genealogyId, table, bh, before->mz, name, [&] {
        return conn.execute("update " + *id + " set mz=?, sdh=? where bh=?",
                            {db::Value(name), sqlNumber(*sdh), sqlNumber(bh)});
    });
}

EditResult moveDirectory(db::Connection& conn, const std::string& table, int bh,
                         MoveDirection direction)
{
    const auto id = volumeIdentifier(table);
    if (!id)
        return EditResult::failure("卷名无效");
    db::Transaction tx(conn);
    if (!tx.ok())
        return EditResult::failure(conn.lastError());
    const auto row = readRow(conn, table, bh);
    if (!row || row->fbh != 0)
        return EditResult::success();
    const int target = row->sdh + (direction == MoveDirection::Up ? -1 : 1);
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select bh from " + *id + " where fbh=0 and sdh=? and bh<>? order by bh",
                 {sqlNumber(target), sqlNumber(bh)}))
        return EditResult::failure(rs.lastError());
    if (rs.recordCount() == 0)
        return EditResult::success();
    const int neighbour = int(rs.integer(0));
    if (!conn.execute("update " + *id + " set sdh=? where bh=?",
                      {sqlNumber(row->sdh), sqlNumber(neighbour)}) ||
        !conn.execute("update " + *id + " set sdh=? where bh=?",
                      {sqlNumber(target), sqlNumber(bh)}) ||
        !tx.commit())
        return EditResult::failure(conn.lastError());
    return EditResult::success();
}

} // namespace store
