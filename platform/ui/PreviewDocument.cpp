#include "platform/ui/PreviewDocument.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

namespace ui {

namespace {

QPageLayout paperLayout(const QSizeF& paper)
{
    const QSizeF upright(std::min(paper.width(), paper.height()),
                         std::max(paper.width(), paper.height()));
    const QPageSize size(upright, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size,
                       paper.width() > paper.height() ? QPageLayout::Landscape
                                                      : QPageLayout::Portrait,
                       QMarginsF());
}

} // namespace

bool printDocument(const PreviewDocument& document, QPagedPaintDevice* device,
                   const PrintProgress& progress)
{
    const int count = document.pageCount();
    if (auto* printer = dynamic_cast<QPrinter*>(device))
        printer->setFullPage(true);
    if (count > 0)
        device->setPageLayout(paperLayout(document.paperSize(0)));
    QPainter painter;
    if (!painter.begin(device))
        return false;
    for (int i = 0; i < count; ++i) {
        if (progress && !progress(i)) {
            painter.end();
            return false;
        }
        if (i > 0) {
            const QPageLayout layout = paperLayout(document.paperSize(i));
            if (!(layout == device->pageLayout()))
                device->setPageLayout(layout);
            device->newPage();
        }
        painter.save();
        painter.scale(device->logicalDpiX() / 72.0, device->logicalDpiY() / 72.0);
        document.paintPage(painter, i);
        painter.restore();
    }
    if (!painter.end())
        return false;
    if (auto* printer = dynamic_cast<QPrinter*>(device);
        printer && printer->outputFormat() == QPrinter::PdfFormat &&
        !printer->outputFileName().isEmpty())
        document.pdfWritten(printer->outputFileName());
    return true;
}

} // namespace ui
