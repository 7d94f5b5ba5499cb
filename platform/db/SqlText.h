#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace db::detail
{

// Position of the first character of `sql` at or after `from` that is not
// white space, a semicolon or a comment ("-- .." to the line end, "/* .. */");
// sql.size() when only such filler is left.
std::size_t skipFiller(std::string_view sql, std::size_t from = 0);

// Any name quoted as an SQL identifier (double quotes, inner quotes doubled).
// Only for names that come from the database's own catalogue.
std::string quoteIdentifier(std::string_view name);

} // namespace db::detail
