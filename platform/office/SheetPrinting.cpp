#include "platform/office/SheetPrinting.h"

#include "platform/office/PdfTextMaps.h"
#include "platform/ui/DialogService.h"

#include <QPrinter>

#include <algorithm>

namespace office
{

SheetPages::SheetPages(std::vector<const Sheet*> sheets)
{
    for (const Sheet* sheet : sheets) {
        m_painters.push_back(std::make_unique<PagePainter>(*sheet));
        m_firstPages.push_back(m_total);
        m_total += m_painters.back()->pageCount();
    }
}

std::pair<const PagePainter*, int> SheetPages::locate(int index) const
{
    if (index < 0 || index >= m_total)
        return {nullptr, 0};
    const auto it = std::upper_bound(m_firstPages.begin(), m_firstPages.end(), index);
    // Sheets without pages share their first index with the next one: take the last.
    const std::size_t k = std::size_t(it - m_firstPages.begin()) - 1;
    return {m_painters[k].get(), index - m_firstPages[k]};
}

QSizeF SheetPages::paperSize(int index) const
{
    const auto [painter, page] = locate(index);
    return painter ? painter->pagination().paperSize() : QSizeF(kA4WidthPoints, kA4HeightPoints);
}

void SheetPages::paintPage(QPainter& painter, int index) const
{
    const auto [pages, page] = locate(index);
    if (pages)
        pages->paintPage(painter, page);
}

// Qt's PDF text maps name radicals for shared glyphs; a written PDF is
// repaired so that its text reads back as printed.
void SheetPages::pdfWritten(const QString& path) const
{
    repairPdfTextMapsInFile(path.toStdString());
}

void printSheet(const Sheet& sheet, QPrinter* printer)
{
    ui::printDocument(SheetPages({&sheet}), printer);
}

void showPrintPreview(const Sheet& sheet, const QString& title)
{
    const SheetPages pages({&sheet});
    ui::dialogs().printPreview(title, pages);
}

void showPrintPreview(const Workbook& workbook, const QString& title)
{
    std::vector<const Sheet*> sheets;
    for (int i = 1; i <= workbook.sheetCount(); ++i)
        sheets.push_back(workbook.sheet(i));
    const SheetPages pages(std::move(sheets));
    ui::dialogs().printPreview(title, pages);
}

} // namespace office
