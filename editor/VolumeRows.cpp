#include "editor/VolumeRows.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TableName.h"
#include "platform/text/ChineseScript.h"
#include "platform/text/FullWidth.h"
#include "sheets/TextHelpers.h"

namespace editor
{

namespace
{

db::Value number(long long n)
{
    return db::Value(n);
}

bool hasRowsUnder(db::Connection& connection, const std::string& quoted, int bh)
{
    db::Recordset rs;
    rs.bind(connection);
    return rs.open("SELECT bh FROM " + quoted + " WHERE fbh = ? LIMIT 1", {number(bh)}) &&
           rs.recordCount() > 0;
}

std::vector<ContentItem> readItems(db::Connection& connection, const std::string& table,
                                   const std::string& where, const std::vector<db::Value>& params)
{
    std::vector<ContentItem> items;
    const std::optional<std::string> quoted = db::tableIdentifier(table);
    if (!quoted)
        return items;
    db::Recordset rs;
    rs.bind(connection);
    if (!rs.open("SELECT bh, mz, sdh FROM " + *quoted + where, params))
        return items;
    for (int i = 1; i <= rs.recordCount(); ++i) {
        ContentItem item{static_cast<int>(rs.integer("bh")), rs.text("mz"),
                         static_cast<int>(rs.integer("sdh")), false};
        items.push_back(item);
        rs.moveNext();
    }
    for (ContentItem& item : items)
        item.hasChildren = hasRowsUnder(connection, *quoted, item.bh);
    return items;
}

bool updateColumn(db::Connection& connection, const std::string& table, const std::string& column,
                  int bh, const std::string& value)
{
    const std::optional<std::string> quoted = db::tableIdentifier(table);
    if (!quoted)
        return false;
    return connection.execute("UPDATE " + *quoted + " SET " + column + " = ? WHERE bh = ?",
                              {db::Value(value), number(bh)});
}

} // namespace

std::vector<ContentItem> readDirectoryItems(db::Connection& connection, const std::string& table)
{
    return readItems(connection, table, " WHERE fbh = 0 ORDER BY sdh ASC, bh ASC", {});
}

std::vector<ContentItem> readChildItems(db::Connection& connection, const std::string& table,
                                        int fbh)
{
    return readItems(connection, table, " WHERE fbh = ? ORDER BY bh ASC, ph ASC", {number(fbh)});
}

std::optional<RowDetails> readRowDetails(db::Connection& connection, const std::string& table,
                                         int bh)
{
    return store::readRow(connection, table, bh);
}

int maxDirectoryPosition(db::Connection& connection, const std::string& table)
{
    const std::optional<std::string> quoted = db::tableIdentifier(table);
    if (!quoted)
        return 0;
    db::Recordset rs;
    rs.bind(connection);
    if (!rs.open("SELECT max(sdh) FROM " + *quoted + " WHERE fbh = 0"))
        return 0;
    return static_cast<int>(rs.integer(0));
}

std::string biographyTextToStore(const std::string& typed)
{
    return text::toFullWidth(text::convertToSimplified(sheets::convertDateWords(typed)));
}

bool saveBiographyText(db::Connection& connection, const std::string& table, int bh,
                       const std::string& typed)
{
    return updateColumn(connection, table, "js", bh, biographyTextToStore(typed));
}

bool saveContact(db::Connection& connection, const std::string& table, int bh,
                 const std::string& text)
{
    return updateColumn(connection, table, "li", bh, text);
}

bool saveAddress(db::Connection& connection, const std::string& table, int bh,
                 const std::string& text)
{
    return updateColumn(connection, table, "zz", bh, text);
}

bool saveShowPhoto(db::Connection& connection, const std::string& table, int bh, bool show)
{
    return updateColumn(connection, table, "xc", bh, show ? "1" : "0");
}

} // namespace editor
