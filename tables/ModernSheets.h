#pragma once

#include "tables/ModernCollection.h"
#include "tables/SheetTexts.h"

namespace tables
{

// What both modern sheets share: the window's texts, the progress and the
// pages written so far.
class ModernSheet : public ModernPageWriter
{
  public:
    int pagesWritten() const { return m_pageCounter; }

  protected:
    ModernSheet(SheetTexts texts, TableProgress& progress);

    // Starts the progress over the directory's pages; returns its side texts.
    SideTexts startPages(const ModernDirectory& directory);

    SheetTexts m_texts;
    TableProgress& m_progress;
    int m_pageCounter = 0;
};

// The vertical modern table on sheet 1 of the session's workbook: pages of
// seven rows, ten entries in column pairs from the right (T:U) to the left
// (B:C), side columns A and V. Pages count from 1 for every output.
class ModernVerticalSheet : public ModernSheet
{
  public:
    ModernVerticalSheet(SheetTexts texts, TableProgress& progress);

    std::size_t lineBytes() const override { return 64; }
    bool stacksText() const override { return true; }
    int entriesPerPage() const override { return 10; }
    void writePages(const ModernDirectory& directory) override;
};

// The horizontal modern table: pages of 31 rows, fifteen two-row entries,
// side columns A and F.
class ModernHorizontalSheet : public ModernSheet
{
  public:
    ModernHorizontalSheet(SheetTexts texts, TableProgress& progress);

    std::size_t lineBytes() const override { return 50; }
    bool stacksText() const override { return false; }
    int entriesPerPage() const override { return 15; }
    void writePages(const ModernDirectory& directory) override;
};

void setModernVerticalColumnWidths();
void setModernHorizontalColumnWidths();

} // namespace tables
