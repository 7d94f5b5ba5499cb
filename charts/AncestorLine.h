#pragma once

#include <string>
#include <vector>

namespace db
{
class Connection;
}

namespace charts
{

// Widest indent of an ancestor row, in full-width spaces.
constexpr int kAncestorIndentLimit = 80;

// Row text of step `step` (1 = the member) of an ancestor line of `count`
// steps: count - step full-width spaces (at most 80), "◎" for the earliest
// forefather of a line of two or more steps and "└" otherwise, the
// generation with two digits and the name as given.
std::string ancestorRowText(int count, int step, const std::string& sdh, const std::string& mz);

// The rows of the ancestor line of member row `memberBh` of a volume table,
// earliest forefather first. The number of steps is the member's generation
// minus the volume's smallest member generation, plus one; the climb follows
// zfbh and stops early at a father that is missing or is a directory row, or
// at a row met before. Only the rows found are laid out. No rows for a
// directory row, a missing row or a step count below 1.
std::vector<std::string> ancestorLineRows(db::Connection& conn, const std::string& table,
                                          int memberBh);

// Writes the ancestor line into sheet 1 of the open workbook: the title in
// C1 (font `titleFont`, 15 pt, bold, row height 50), the rows from C3 in the
// default font at 12 pt.
void writeAncestorLine(const std::string& title, const std::string& titleFont,
                       const std::vector<std::string>& rows);

} // namespace charts
