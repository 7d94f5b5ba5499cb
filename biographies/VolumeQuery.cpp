#include "biographies/VolumeQuery.h"

#include "store/VolumeRows.h"

namespace biographies
{

bool openVolumeQuery(db::Recordset& rs, const std::string& columns, const std::string& table,
                     const std::string& rest, std::string* error)
{
    const auto identifier = store::volumeIdentifier(table);
    if (!identifier) {
        *error = "“" + table + "”不是卷表名";
        return false;
    }
    if (!rs.open("select " + columns + " from " + *identifier + " " + rest)) {
        *error = rs.lastError();
        return false;
    }
    return true;
}

} // namespace biographies
