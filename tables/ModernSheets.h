#pragma once

#include "tables/ModernCollection.h"
#include "tables/SheetTexts.h"

namespace tables
{

// The vertical modern table on sheet 1 of the session's workbook: pages of
// seven rows, ten entries in column pairs from the right (T:U) to the left
// (B:C), side columns A and V. Pages count from 1 for every output.
class ModernVerticalSheet : public ModernPageWriter
{
  public:
    ModernVerticalSheet(SheetTexts texts, TableProgress& progress);

    std::size_t lineBytes() const override { return 64; }
    int entriesPerPage() const override { return 10; }
    void writePages(const ModernDirectory& directory) override;
    int pagesWritten() const { return m_pageCounter; }

  private:
    SheetTexts m_texts;
    TableProgress& m_progress;
    int m_pageCounter = 0;
};

// The horizontal modern table: pages of 31 rows, fifteen two-row entries,
// side columns A and F.
class ModernHorizontalSheet : public ModernPageWriter
{
  public:
    ModernHorizontalSheet(SheetTexts texts, TableProgress& progress);

    std::size_t lineBytes() const override { return 50; }
    int entriesPerPage() const override { return 15; }
    void writePages(const ModernDirectory& directory) override;
    int pagesWritten() const { return m_pageCounter; }

  private:
    SheetTexts m_texts;
    TableProgress& m_progress;
    int m_pageCounter = 0;
};

void setModernVerticalColumnWidths();
void setModernHorizontalColumnWidths();

} // namespace tables
