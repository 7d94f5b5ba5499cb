#pragma once

#include <string>

namespace db
{

// Creates a new, empty SQLite database file at `path` (its folder must
// exist). Fails, leaving everything as it was, when anything exists at
// `path` or the file cannot be written; `error` (may be null) gets the reason.
bool createDatabase(const std::string& path, std::string* error);

} // namespace db
