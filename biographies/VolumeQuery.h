#pragma once

#include "platform/db/Recordset.h"

#include <string>

namespace biographies
{

// Opens "select <columns> from <table> <rest>" on a bound recordset, the
// table being a volume table. False with the reason in *error when the name
// is not a volume table's or the query fails.
bool openVolumeQuery(db::Recordset& rs, const std::string& columns, const std::string& table,
                     const std::string& rest, std::string* error);

} // namespace biographies
