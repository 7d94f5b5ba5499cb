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

  private:
    std::vector<std::unique_ptr<Sheet>> m_sheets;
};

} // namespace office
