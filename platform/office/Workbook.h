#pragma once

#include "platform/office/Sheet.h"

#include <memory>
#include <string>
#include <vector>

namespace office
{

// A workbook in memory: an ordered list of sheets. A new workbook holds one
// empty sheet, "Sheet1".
class Workbook
{
  public:
    Workbook();
    explicit Workbook(int sheetCount);

    int sheetCount() const { return int(m_sheets.size()); }
    // Sheet by 1-based number, or nullptr when there is none.
    Sheet* sheet(int number);
    const Sheet* sheet(int number) const;
    Sheet& addSheet(std::string name);

    // A sheet of a file read that cannot be taken as the sheet shows it:
    // its cells are dropped and the reason (in Chinese) kept. Empty for a
    // sheet read whole.
    void setSheetProblem(int number, std::string why);
    const std::string& sheetProblem(int number) const;

  private:
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    std::vector<std::string> m_problems;
};

} // namespace office
