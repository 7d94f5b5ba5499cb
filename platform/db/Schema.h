#pragma once

#include <string>

namespace db
{

// CREATE TABLE statement of the volume catalogue 卷目录 (bh, mz, sdh, nx, js).
std::string catalogCreateSql();

// CREATE TABLE statement of the volume table `tableName` (bh, mz, fbh, zfbh,
// sdh, zhn, ph, fz, js, zf, li, zz, xc); "" when `tableName` is not a volume
// table name (卷 + two numerals), so nothing can be executed from it.
std::string volumeTableCreateSql(const std::string& tableName);

} // namespace db
