#pragma once

#include "tables/FiveGenEngine.h"
#include "tables/SheetTexts.h"

namespace tables
{

// The vertical five-generation table on sheet 1 of the session's workbook:
// spread g takes the six rows from (g - 1) * 6 + 1; text runs in stacked
// columns from right to left, the right-hand page (K:S) first.
class FiveGenVerticalSheet : public FiveGenSheet
{
  public:
    FiveGenVerticalSheet(SheetTexts texts, double bodyFontSize, TableOrder order,
                         TableProgress& progress);

    bool isVertical() const override { return true; }
    void writeMember(const FiveGenMember& member) override;
    int formatSpreads(const FiveGenTable& table, int spreadOffset) override;

  private:
    void mergeHeadings(int row);
    void writeSideColumns(const FiveGenTable& table, int t, int row, int spread,
                          bool firstSpreadEven);

    SheetTexts m_texts;
    double m_bodyFontSize;
    TableOrder m_order;
    TableProgress& m_progress;
};

void setFiveGenVerticalColumnWidths();

// Body size a font prints at by default (六字版: 12 bytes per column line,
// 七字版: 14); 0 when the font has no default (the size box keeps its size).
double defaultBodyFontSize(int columnLineBytes, const std::string& font);

} // namespace tables
