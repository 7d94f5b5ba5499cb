#pragma once

#include <string>
#include <vector>

namespace db
{

// CREATE TABLE statement of the volume catalogue 卷目录 (bh, mz, sdh, nx, js).
std::string catalogCreateSql();

// CREATE TABLE statement of the volume table `tableName` (bh, mz, fbh, zfbh,
// sdh, zhn, ph, fz, js, zf, li, zz, xc); "" when `tableName` is not a volume
// table name (卷 + two numerals), so nothing can be executed from it.
std::string volumeTableCreateSql(const std::string& tableName);

// CREATE INDEX statements for the parent columns (fbh, zfbh) of volume
// table `tableName`, each a no-op when the index exists; empty for any other
// name.
std::vector<std::string> volumeTableIndexSql(const std::string& tableName);

class Connection;

// Indexes the parent columns of every volume table of the database (files
// made before the indexes existed get them when opened). False when a
// statement failed; the connection keeps the error.
bool ensureVolumeIndexes(Connection& connection);

} // namespace db
