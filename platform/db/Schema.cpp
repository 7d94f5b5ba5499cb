#include "platform/db/Schema.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TableName.h"

#include <string_view>
#include <vector>

namespace db
{

namespace
{

// The database limits of the old file format kept as CHECK constraints:
// "smallint" holds -32768..32767, NVARCHAR(n) at most n characters.
enum class Kind { Key, Smallint, Nvarchar, Text };

struct Column {
    std::string_view name;
    Kind kind;
    int length = 0;
};

std::string columnSql(const Column& column)
{
    const std::string name(column.name);
    const std::string smallintRange = name + " BETWEEN -32768 AND 32767";
    switch (column.kind) {
    case Kind::Key:
        return name + " INTEGER NOT NULL PRIMARY KEY CHECK (" + smallintRange + ")";
    case Kind::Smallint:
        return name + " INTEGER CHECK (" + name + " IS NULL OR (typeof(" + name +
               ") = 'integer' AND " + smallintRange + "))";
    case Kind::Nvarchar: {
        const std::string n = std::to_string(column.length);
        return name + " NVARCHAR(" + n + ") CHECK (" + name + " IS NULL OR length(" + name +
               ") <= " + n + ")";
    }
    case Kind::Text:
        break;
    }
    return name + " TEXT";
}

std::string createSql(const std::string& identifier, const std::vector<Column>& columns)
{
    std::string sql = "CREATE TABLE " + identifier + " (";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + columnSql(columns[i]);
    return sql + ")";
}

} // namespace

std::string catalogCreateSql()
{
    return createSql(*tableIdentifier("卷目录"), {
                                                     {"bh", Kind::Key},
                                                     {"mz", Kind::Nvarchar, 50},
                                                     {"sdh", Kind::Smallint},
                                                     {"nx", Kind::Nvarchar, 4},
                                                     {"js", Kind::Text},
                                                 });
}

std::string volumeTableCreateSql(const std::string& tableName)
{
    const auto identifier = tableIdentifier(tableName);
    if (!identifier || tableName == "卷目录")
        return {};
    return createSql(*identifier, {
                                      {"bh", Kind::Key},
                                      {"mz", Kind::Nvarchar, 50},
                                      {"fbh", Kind::Smallint},
                                      {"zfbh", Kind::Smallint},
                                      {"sdh", Kind::Smallint},
                                      {"zhn", Kind::Nvarchar, 2},
                                      {"ph", Kind::Nvarchar, 2},
                                      {"fz", Kind::Nvarchar, 8},
                                      {"js", Kind::Text},
                                      {"zf", Kind::Nvarchar, 1},
                                      {"li", Kind::Nvarchar, 50},
                                      {"zz", Kind::Nvarchar, 50},
                                      {"xc", Kind::Nvarchar, 1},
                                  });
}

std::vector<std::string> volumeTableIndexSql(const std::string& tableName)
{
    const auto identifier = tableIdentifier(tableName);
    if (!identifier || tableName == "卷目录")
        return {};
    std::vector<std::string> statements;
    for (const char* column : {"fbh", "zfbh"})
        statements.push_back("CREATE INDEX IF NOT EXISTS \"idx_" + tableName + "_" + column +
                             "\" ON " + *identifier + " (" + column + ")");
    return statements;
}

bool ensureVolumeIndexes(Connection& connection)
{
    Recordset tables;
    tables.bind(connection);
    if (!tables.open("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
        return false;
    bool ok = true;
    for (int i = 1; i <= tables.recordCount(); ++i, tables.moveNext())
        for (const std::string& sql : volumeTableIndexSql(tables.text(0)))
            ok = connection.execute(sql) && ok;
    return ok;
}

} // namespace db
