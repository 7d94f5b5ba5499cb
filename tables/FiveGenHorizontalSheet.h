#pragma once

#include "tables/FiveGenEngine.h"
#include "tables/SheetTexts.h"

namespace tables
{

// The horizontal five-generation table on sheet 1 of the session's
// workbook: spread G takes the eleven rows from (G - 1) * 11 + 1, the left
// page (B:C) first; a member's name stands beside its wrapped text.
class FiveGenHorizontalSheet : public FiveGenSheet
{
  public:
    FiveGenHorizontalSheet(SheetTexts texts, TableOrder order, TableProgress& progress);

    bool isVertical() const override { return false; }
    void writeMember(const FiveGenMember& member) override;
    int formatSpreads(const FiveGenTable& table, int spreadOffset) override;

  private:
    void mergeHeadings(int row);

    SheetTexts m_texts;
    TableOrder m_order;
    TableProgress& m_progress;
};

void setFiveGenHorizontalColumnWidths();

} // namespace tables
