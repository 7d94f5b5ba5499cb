#pragma once

#include <optional>
#include <string>

namespace db::detail
{

// ORDER BY clause for a sort order of comma-separated terms "column" or
// "column asc|desc" (column names of a-z and "_", keywords in any case,
// blanks around terms allowed), normalised as "bh ASC, sdh DESC"; nullopt
// for any other text, the empty one included.
std::optional<std::string> sortOrderClause(const std::string& order);

} // namespace db::detail
