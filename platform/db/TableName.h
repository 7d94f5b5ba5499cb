#pragma once

#include <optional>
#include <string>

namespace db
{

// True for the catalogue 卷目录 and for 卷 followed by exactly two numerals
// from 零一二三四五六七八九十 (UTF-8); false for every other text.
bool isValidTableName(const std::string& name);

// The name quoted as an SQL identifier ("卷零一"), or nullopt when
// isValidTableName refuses it.
std::optional<std::string> tableIdentifier(const std::string& name);

} // namespace db
