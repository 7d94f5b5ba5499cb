#include "editor/VolumeCatalog.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "platform/db/TableName.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "store/GenealogyStore.h"

#include <optional>

namespace editor
{

namespace
{

int faultVolume = 0;

const char* const kLineage = "世系";
const char* const kBiography = "传记";

// Makes the table and the catalogue row of volume n together.
bool appendOne(db::Connection& connection, int n, std::string* error)
{
    const std::string name = store::volumeTableName(n);
    db::Transaction transaction(connection);
    if (!transaction.ok()) {
        *error = connection.lastError();
        return false;
    }
    if (n == faultVolume) {
        *error = "injected fault";
        return false;
    }
    bool made = connection.execute(db::volumeTableCreateSql(name));
    for (const std::string& sql : db::volumeTableIndexSql(name))
        made = made && connection.execute(sql);
    if (!made ||
        !connection.execute("INSERT INTO 卷目录 (bh, mz, sdh, nx) VALUES (?, ?, ?, ?)",
                            {db::Value(static_cast<long long>(n)), db::Value(name),
                             db::Value(static_cast<long long>(n)),
                             db::Value(std::string(kLineage))}) ||
        !transaction.commit()) {
        *error = connection.lastError();
        return false;
    }
    return true;
}

} // namespace

std::vector<VolumeEntry> readVolumes(db::Connection& connection)
{
    std::vector<VolumeEntry> volumes;
    db::Recordset rs;
    rs.bind(connection);
    if (!rs.open("SELECT * FROM 卷目录 ORDER BY bh ASC"))
        return volumes;
    for (int i = 1; i <= rs.recordCount(); ++i) {
        volumes.push_back({static_cast<int>(rs.integer("bh")), rs.text("mz"),
                           static_cast<int>(rs.integer("sdh")), rs.text("nx"), rs.text("js")});
        rs.moveNext();
    }
    return volumes;
}

int maxVolumeNumber(db::Connection& connection)
{
    db::Recordset rs;
    rs.bind(connection);
    if (!rs.open("SELECT max(bh) FROM 卷目录"))
        return 0;
    return static_cast<int>(rs.integer(0));
}

std::optional<long long> typedCount(const std::string& text)
{
    std::size_t i = 0, end = text.size();
    while (i < end && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    std::size_t digits = i < end && (text[i] == '+' || text[i] == '-') ? i + 1 : i;
    if (digits == end)
        return std::nullopt;
    for (std::size_t k = digits; k < end; ++k)
        if (text[k] < '0' || text[k] > '9')
            return std::nullopt;
    return db::leadingInteger(text.substr(i, end - i));
}

AppendResult appendVolumes(db::Connection& connection, long long count)
{
    AppendResult result;
    const int existing = maxVolumeNumber(connection);
    if (count > 99 - existing) {
        result.outcome = AppendOutcome::TooMany;
        return result;
    }
    for (int i = 1; i <= count; ++i) {
        const int n = existing + i;
        if (!appendOne(connection, n, &result.error)) {
            result.outcome = AppendOutcome::CreateFailed;
            return result;
        }
        result.appended.push_back(store::volumeTableName(n));
    }
    return result;
}

DeleteResult deleteLastVolumes(db::Connection& connection, long long count)
{
    DeleteResult result;
    const int existing = maxVolumeNumber(connection);
    if (count > existing) {
        result.outcome = DeleteOutcome::TooMany;
        return result;
    }
    for (int i = 1; i <= count; ++i) {
        const int n = existing + 1 - i;
        const std::string name = store::volumeTableName(n);
        db::Transaction transaction(connection);
        if (!transaction.ok() || !connection.execute("DELETE FROM 卷目录 WHERE bh = ?",
                                                     {db::Value(static_cast<long long>(n))})) {
            result.outcome = DeleteOutcome::CatalogueFailed;
            result.error = connection.lastError();
            return result;
        }
        const std::optional<std::string> table = db::tableIdentifier(name);
        if (n == faultVolume || !table || !connection.execute("DROP TABLE IF EXISTS " + *table) ||
            !transaction.commit()) {
            result.outcome = DeleteOutcome::DropFailed;
            result.error = n == faultVolume ? "injected fault" : connection.lastError();
            return result;
        }
        result.dropped.push_back(name);
    }
    return result;
}

bool writeVolumeDescription(db::Connection& connection, int bh, const std::string& text)
{
    return connection.execute("UPDATE 卷目录 SET js = ? WHERE bh = ?",
                              {db::Value(text), db::Value(static_cast<long long>(bh))});
}

bool isVolumeType(const std::string& type)
{
    return type == kLineage || type == kBiography;
}

bool saveVolumeType(db::Connection& connection, int bh, const std::string& type)
{
    if (!isVolumeType(type))
        return false;
    return connection.execute("UPDATE 卷目录 SET nx = ? WHERE bh = ?",
                              {db::Value(type), db::Value(static_cast<long long>(bh))});
}

namespace testing
{
void failTableStatementOfVolume(int volume)
{
    faultVolume = volume;
}
} // namespace testing

} // namespace editor
