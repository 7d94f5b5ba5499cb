#pragma once

#include "platform/office/PagePainter.h"
#include "platform/office/Sheet.h"
#include "platform/office/Workbook.h"
#include "platform/ui/PreviewDocument.h"

#include <QString>
#include <memory>
#include <vector>

class QPrinter;

namespace office
{

// The printed pages of one or more sheets, one sheet after the other, each
// page painted only when asked for.
class SheetPages : public ui::PreviewDocument
{
  public:
    explicit SheetPages(std::vector<const Sheet*> sheets);

    int pageCount() const override { return m_total; }
    QSizeF paperSize(int index) const override;
    void paintPage(QPainter& painter, int index) const override;
    void pdfWritten(const QString& path) const override;

  private:
    // The sheet's painter and the page index within it.
    std::pair<const PagePainter*, int> locate(int index) const;

    std::vector<std::unique_ptr<PagePainter>> m_painters;
    std::vector<int> m_firstPages; // index of each sheet's first page
    int m_total = 0;
};

// Sets the printer to the sheet's paper (A4, its orientation, whole page)
// and prints every page through the page painter.
void printSheet(const Sheet& sheet, QPrinter* printer);

// Shows the pages in the modal print preview of the dialog service (which
// can print and export PDF); returns when the preview is closed. A workbook
// shows every sheet's pages in order.
void showPrintPreview(const Sheet& sheet, const QString& title);
void showPrintPreview(const Workbook& workbook, const QString& title);

} // namespace office
