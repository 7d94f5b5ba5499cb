#pragma once

#include <QSizeF>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace ui {

// The pages a print preview shows, counted, sized and painted one at a time,
// so that a preview paints only the pages it shows.
class PreviewDocument
{
public:
    virtual ~PreviewDocument() = default;

    virtual int pageCount() const = 0;
    // Paper of page index (0-based) in points, as oriented.
    virtual QSizeF paperSize(int index) const = 0;
    // Paints page index; one unit of the painter is one point and (0, 0) is
    // the paper's top-left corner.
    virtual void paintPage(QPainter& painter, int index) const = 0;
    // Called once a PDF of every page has been written to path, so that the
    // document can mend the file there.
    virtual void pdfWritten(const QString& path) const { (void)path; }
};

// Called before each page is printed with its index; false stops printing.
using PrintProgress = std::function<bool(int page)>;

// Prints every page onto a printer or PDF writer, each on paper of its own
// size and orientation without margins. Returns false when the device cannot
// be painted on or when progress stopped it. A printer that writes a PDF file
// hands the finished file to the document's pdfWritten.
bool printDocument(const PreviewDocument& document, QPagedPaintDevice* device,
                   const PrintProgress& progress = {});

} // namespace ui
