#pragma once

#include "platform/ui/PreviewDocument.h"
#include "platform/ui/PreviewLayout.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <list>
#include <utility>
#include <vector>

class QComboBox;
class QPushButton;
class QSpinBox;

namespace ui {

// The pages of a document one under the other; only the pages in sight are
// painted, each once per zoom while it stays among the last few shown.
class PreviewPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class Fit { None, Width, Page };

    PreviewPageView(const PreviewDocument& document, QWidget* parent = nullptr);

    int pageCount() const { return m_strip.pageCount(); }
    QSizeF paperSize(int index) const { return m_papers[std::size_t(index)]; }
    // The page at the upper part of the view.
    int currentPage() const;
    void showPage(int index);
    double scale() const { return m_scale; }
    void setScale(double pixelsPerPoint);
    void setFit(Fit fit);

Q_SIGNALS:
    void currentPageChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    QImage pageImage(int index);

    const PreviewDocument& m_document;
    std::vector<QSizeF> m_papers;
    PageStrip m_strip;
    double m_scale = 1;        // of the pages laid out and painted
    double m_chosenScale = 1;  // the zoom chosen without a fit
    Fit m_fit = Fit::Page;
    int m_lastCurrent = -1;
    std::list<std::pair<int, QImage>> m_images; // most recently shown first
};

// The modal print preview: the pages, page by page navigation, zoom, print
// and PDF export.
class PrintPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    PrintPreviewDialog(const PreviewDocument& document, const QString& title,
                       QWidget* parent = nullptr);

    PreviewPageView* view() const { return m_view; }
    // Writes every page into a PDF file, with a progress box that can stop
    // it; a file that could not be written completely is removed.
    bool exportPdf(const QString& path);

private:
    void print();
    void chooseAndExportPdf();
    void zoomChosen(int item);
    void pageShown(int index);

    const PreviewDocument& m_document;
    QString m_title;
    PreviewPageView* m_view = nullptr;
    QSpinBox* m_pageNumber = nullptr;
    QComboBox* m_zoom = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
};

} // namespace ui
