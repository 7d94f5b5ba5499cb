/*
 * Helpers of `GenealogyFixture` that create numbered volume tables, each listed in 卷目录, and run
 * single-value queries that return the first column as text or as an integer. If a query fails to
 * open, `qFatal` ends the test run.
 */
#include "GenealogyFixture.h"

#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"

void GenealogyFixture::addVolumes(int n, const std::vector<std::string>& types)
{
    for (int i = 1; i <= n; ++i) {
        const std::string name = store::volumeTableName(i);
        // Volumes past the end of `types` get the type 世系.
        const std::string type = i <= static_cast<int>(types.size()) ? types[i - 1] : "世系";
        exec(db::volumeTableCreateSql(name));
        // The directory row reuses the volume number as both bh and sdh.
        exec("INSERT INTO 卷目录 (bh, mz, sdh, nx) VALUES (?, ?, ?, ?)",
             {db::Value(static_cast<long long>(i)), db::Value(name),
              db::Value(static_cast<long long>(i)), db::Value(type)});
    }
}

std::string GenealogyFixture::text(const std::string& sql, const std::vector<db::Value>& params)
{
    db::Recordset rs;
    rs.bind(m_connection);
    if (!rs.open(sql, params))
        qFatal("fixture query failed: %s", sql.c_str());
    return rs.text(0);
}

long long GenealogyFixture::number(const std::string& sql, const std::vector<db::Value>& params)
{
    db::Recordset rs;
    rs.bind(m_connection);
    if (!rs.open(sql, params))
        qFatal("fixture query failed: %s", sql.c_str());
    return rs.integer(0);
}
