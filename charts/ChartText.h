#pragma once

#include <string>

namespace db
{
class Connection;
}

namespace charts
{

// A name as the current text mode prints it: converted to traditional in mode 4.
std::string inTextMode(const std::string& text);

// A directory name as a chart heads it: on one line, blanks and tabs
// removed, full width.
std::string printedDirectoryName(const std::string& name);

// Rows of a volume table; 0 when it cannot be read.
int volumeRowCount(db::Connection& conn, const std::string& table);

// A generation number with two digits at least: 9 -> "09", 105 -> "105".
std::string twoDigitGeneration(int sdh);

} // namespace charts
