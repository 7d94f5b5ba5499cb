#include "platform/office/SheetPrinting.h"

#include "platform/office/PagePainter.h"
#include "platform/office/PdfTextMaps.h"
#include "platform/ui/DialogService.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace office
{

void printSheet(const Sheet& sheet, QPrinter* printer)
{
    const PagePainter pages(sheet);
    printer->setFullPage(true);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                       sheet.pageSetup().orientation == Orientation::Landscape
                                           ? QPageLayout::Landscape
                                           : QPageLayout::Portrait,
                                       QMarginsF()));
    QPainter painter;
    if (!painter.begin(printer))
        return;
    beginPointPainting(painter);
    for (int i = 0; i < pages.pageCount(); ++i) {
        if (i > 0)
            printer->newPage();
        painter.save();
        pages.paintPage(painter, i);
        painter.restore();
    }
    painter.end();
    // Qt's PDF text maps name radicals for shared glyphs; a written PDF is
    // repaired so that its text reads back as printed.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        repairPdfTextMapsInFile(printer->outputFileName().toStdString());
}

void showPrintPreview(const Sheet& sheet, const QString& title)
{
    ui::dialogs().printPreview(title, [&sheet](QPrinter* printer) { printSheet(sheet, printer); });
}

} // namespace office
