#include "editor/VolumeRows.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TableName.h"
#include "platform/text/ChineseScript.h"
#include "platform/text/FullWidth.h"
#include "sheets/TextHelpers.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace editor
{

namespace
{

db::Value number(long long n)
{
    return db::Value(n);
}

// "?, ?, ..." for n bound values.
std::string placeholders(std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += i ? ", ?" : "?";
    return out;
}

// The rows that `where` selects, with whether each has rows under it: one
// query for the rows and one for the parents among them.
std::vector<ContentItem> readItems(db::Connection& connection, const std::string& quoted,
                                   const std::string& where, const std::string& order,
                                   const std::vector<db::Value>& params)
{
    std::vector<ContentItem> items;
    db::Recordset rs;
    rs.bind(connection);
    if (!rs.open("SELECT bh, mz, sdh, fbh FROM " + quoted + where + order, params))
        return items;
    items.reserve(rs.recordCount());
    for (int i = 1; i <= rs.recordCount(); ++i, rs.moveNext())
        items.push_back({static_cast<int>(rs.integer("bh")), rs.text("mz"),
                         static_cast<int>(rs.integer("sdh")), false,
                         static_cast<int>(rs.integer("fbh"))});
    std::unordered_set<int> parents;
    db::Recordset under;
    under.bind(connection);
    if (under.open("SELECT DISTINCT fbh FROM " + quoted + " WHERE fbh IN (SELECT bh FROM " +
                       quoted + where + ")",
                   params))
        for (int i = 1; i <= under.recordCount(); ++i, under.moveNext())
            parents.insert(static_cast<int>(under.integer(0)));
    for (ContentItem& item : items)
        item.hasChildren = parents.count(item.bh) > 0;
    return items;
}

// How many parents one query asks for (well below SQLite's limit of bound
// values).
constexpr std::size_t kParentBatch = 500;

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
    const std::optional<std::string> quoted = db::tableIdentifier(table);
    if (!quoted)
        return {};
    return readItems(connection, *quoted, " WHERE fbh = 0", " ORDER BY sdh ASC, bh ASC", {});
}

std::vector<ContentItem> readChildItems(db::Connection& connection, const std::string& table,
                                        int fbh)
{
    const std::optional<std::string> quoted = db::tableIdentifier(table);
    if (!quoted)
        return {};
    return readItems(connection, *quoted, " WHERE fbh = ?", " ORDER BY bh ASC, ph ASC",
                     {number(fbh)});
}

std::vector<ContentItem> readChildItems(db::Connection& connection, const std::string& table,
                                        const std::vector<int>& parents)
{
    std::vector<ContentItem> items;
    const std::optional<std::string> quoted = db::tableIdentifier(table);
    if (!quoted)
        return items;
    for (std::size_t first = 0; first < parents.size(); first += kParentBatch) {
        const std::size_t n = std::min(kParentBatch, parents.size() - first);
        std::vector<db::Value> params;
        params.reserve(n);
        for (std::size_t i = first; i < first + n; ++i)
            params.push_back(number(parents[i]));
        std::vector<ContentItem> batch =
            readItems(connection, *quoted, " WHERE fbh IN (" + placeholders(n) + ")",
                      " ORDER BY fbh ASC, bh ASC, ph ASC", params);
        items.insert(items.end(), std::make_move_iterator(batch.begin()),
                     std::make_move_iterator(batch.end()));
    }
    return items;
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
