#include "platform/ui/PrintPreviewDialog.h"

#include "platform/ui/ChineseTexts.h"
#include "platform/ui/DialogService.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr std::size_t kImagesKept = 8;
const QColor kBackground(0x80, 0x80, 0x80);
const QColor kShadow(0x40, 0x40, 0x40);

// Pages first..last of a document, for printing a chosen range.
class PageRange : public PreviewDocument
{
public:
    PageRange(const PreviewDocument& document, int first, int last)
        : m_document(document), m_first(first), m_last(last)
    {
    }
    int pageCount() const override { return m_last - m_first + 1; }
    QSizeF paperSize(int index) const override { return m_document.paperSize(m_first + index); }
    void paintPage(QPainter& painter, int index) const override
    {
        m_document.paintPage(painter, m_first + index);
    }

private:
    const PreviewDocument& m_document;
    int m_first;
    int m_last;
};

// Prints with a progress box that keeps the window answering and can stop.
bool printWithProgress(const PreviewDocument& document, QPagedPaintDevice* device,
                       const QString& label, QWidget* parent, bool* canceled)
{
    const int count = document.pageCount();
    QProgressDialog progress(label, QStringLiteral("取消"), 0, count, parent);
    progress.setWindowTitle(defaultCaption());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    const bool done = printDocument(document, device, [&progress](int page) {
        progress.setValue(page);
        return !progress.wasCanceled();
    });
    *canceled = progress.wasCanceled();
    progress.setValue(count);
    return done;
}

QPushButton* button(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

PreviewPageView::PreviewPageView(const PreviewDocument& document, QWidget* parent)
    : QAbstractScrollArea(parent), m_document(document)
{
    const int count = document.pageCount();
    m_papers.reserve(std::size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i)
        m_papers.push_back(document.paperSize(i));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    setFocusPolicy(Qt::StrongFocus);
    relayout();
}

int PreviewPageView::currentPage() const
{
    if (m_strip.pageCount() == 0)
        return 0;
    const QScrollBar* bar = verticalScrollBar();
    const int last = m_strip.pageCount() - 1;
    // Scrolled to the end: the last page is the one in sight.
    if (bar->value() >= bar->maximum() && m_strip.top(last) < bar->value() + viewport()->height())
        return last;
    return m_strip.pageAt(bar->value() + PageStrip::kGap);
}

void PreviewPageView::showPage(int index)
{
    if (m_strip.pageCount() == 0)
        return;
    index = std::clamp(index, 0, m_strip.pageCount() - 1);
    verticalScrollBar()->setValue(m_strip.top(index) - PageStrip::kGap);
    if (currentPage() != m_lastCurrent) {
        m_lastCurrent = currentPage();
        Q_EMIT currentPageChanged(m_lastCurrent);
    }
}

void PreviewPageView::setScale(double pixelsPerPoint)
{
    m_fit = Fit::None;
    const int page = std::max(0, m_lastCurrent);
    m_chosenScale = pixelsPerPoint;
    relayout();
    showPage(page);
}

void PreviewPageView::setFit(Fit fit)
{
    const int page = std::max(0, m_lastCurrent);
    m_fit = fit;
    relayout();
    showPage(page);
}

void PreviewPageView::relayout()
{
    const QSize room = viewport()->size();
    double scale = m_chosenScale;
    if (m_fit == Fit::Width)
        scale = fitWidthScale(m_papers, room);
    else if (m_fit == Fit::Page)
        scale = fitPageScale(m_papers, room);
    if (scale != m_scale || m_strip.pageCount() != int(m_papers.size())) {
        m_scale = scale;
        m_strip = PageStrip(m_papers, m_scale);
        m_images.clear();
    }
    verticalScrollBar()->setRange(0, std::max(0, m_strip.height() - room.height()));
    verticalScrollBar()->setPageStep(std::max(1, room.height()));
    horizontalScrollBar()->setRange(0, std::max(0, m_strip.width() - room.width()));
    horizontalScrollBar()->setPageStep(std::max(1, room.width()));
    viewport()->update();
}

void PreviewPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int page = std::max(0, m_lastCurrent);
    relayout();
    if (m_fit != Fit::None)
        showPage(page);
}

void PreviewPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    const int page = currentPage();
    if (page != m_lastCurrent) {
        m_lastCurrent = page;
        Q_EMIT currentPageChanged(page);
    }
}

QImage PreviewPageView::pageImage(int index)
{
    for (auto it = m_images.begin(); it != m_images.end(); ++it) {
        if (it->first == index) {
            m_images.splice(m_images.begin(), m_images, it);
            return m_images.front().second;
        }
    }
    const QSize size = m_strip.pageSize(index);
    const qreal ratio = devicePixelRatioF();
    QImage image(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(size.width() / m_papers[std::size_t(index)].width(),
                      size.height() / m_papers[std::size_t(index)].height());
        m_document.paintPage(painter, index);
    }
    m_images.emplace_front(index, image);
    if (m_images.size() > kImagesKept)
        m_images.pop_back();
    return image;
}

void PreviewPageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), kBackground);
    if (m_strip.pageCount() == 0)
        return;
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    const int width = std::max(m_strip.width(), viewport()->width());
    const QRect dirty = event->rect();
    for (int i = m_strip.pageAt(top + dirty.top());
         i < m_strip.pageCount() && m_strip.top(i) - top < dirty.bottom() + 1; ++i) {
        const QSize size = m_strip.pageSize(i);
        const QRect rect(QPoint((width - size.width()) / 2 - left, m_strip.top(i) - top), size);
        if (!rect.intersects(dirty) && !rect.translated(3, 3).intersects(dirty))
            continue;
        painter.fillRect(rect.translated(3, 3), kShadow);
        painter.drawImage(rect.topLeft(), pageImage(i));
    }
}

PrintPreviewDialog::PrintPreviewDialog(const PreviewDocument& document, const QString& title,
                                       QWidget* parent)
    : QDialog(parent), m_document(document), m_title(title)
{
    setWindowTitle(title);
    setModal(true);
    setSizeGripEnabled(true);
    m_view = new PreviewPageView(document, this);
    m_view->setObjectName(QStringLiteral("previewPages"));

    m_previous = button(QStringLiteral("上一页"), QStringLiteral("previousPage"), this);
    m_next = button(QStringLiteral("下一页"), QStringLiteral("nextPage"), this);
    m_pageNumber = new QSpinBox(this);
    m_pageNumber->setObjectName(QStringLiteral("pageNumber"));
    m_pageNumber->setRange(1, std::max(1, document.pageCount()));
    m_pageNumber->setPrefix(QStringLiteral("第 "));
    m_pageNumber->setSuffix(QStringLiteral(" 页"));
    m_pageNumber->setKeyboardTracking(false);
    auto* total = new QLabel(QStringLiteral("共 %1 页").arg(document.pageCount()), this);
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("zoom"));
    m_zoom->addItems({QStringLiteral("适合宽度"), QStringLiteral("整页"), QStringLiteral("50%"),
                      QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%"),
                      QStringLiteral("200%")});
    auto* printButton = button(QStringLiteral("打印"), QStringLiteral("print"), this);
    auto* pdfButton = button(QStringLiteral("导出PDF"), QStringLiteral("exportPdf"), this);
    auto* closeButton = button(QStringLiteral("关闭"), QStringLiteral("close"), this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_previous);
    bar->addWidget(m_pageNumber);
    bar->addWidget(total);
    bar->addWidget(m_next);
    bar->addSpacing(16);
    bar->addWidget(m_zoom);
    bar->addStretch(1);
    bar->addWidget(printButton);
    bar->addWidget(pdfButton);
    bar->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);

    connect(m_previous, &QPushButton::clicked, this,
            [this] { m_view->showPage(m_view->currentPage() - 1); });
    connect(m_next, &QPushButton::clicked, this,
            [this] { m_view->showPage(m_view->currentPage() + 1); });
    connect(m_pageNumber, &QSpinBox::valueChanged, this,
            [this](int number) { m_view->showPage(number - 1); });
    connect(m_view, &PreviewPageView::currentPageChanged, this, &PrintPreviewDialog::pageShown);
    connect(m_zoom, &QComboBox::activated, this, &PrintPreviewDialog::zoomChosen);
    connect(printButton, &QPushButton::clicked, this, &PrintPreviewDialog::print);
    connect(pdfButton, &QPushButton::clicked, this, &PrintPreviewDialog::chooseAndExportPdf);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    printButton->setEnabled(document.pageCount() > 0);
    pdfButton->setEnabled(document.pageCount() > 0);

    m_view->setFit(PreviewPageView::Fit::Width);
    pageShown(0);
    m_view->setFocus();
}

void PrintPreviewDialog::pageShown(int index)
{
    const QSignalBlocker blocker(m_pageNumber);
    m_pageNumber->setValue(index + 1);
    m_previous->setEnabled(index > 0);
    m_next->setEnabled(index + 1 < m_view->pageCount());
}

void PrintPreviewDialog::zoomChosen(int item)
{
    if (item == 0) {
        m_view->setFit(PreviewPageView::Fit::Width);
        return;
    }
    if (item == 1) {
        m_view->setFit(PreviewPageView::Fit::Page);
        return;
    }
    const double percent = m_zoom->itemText(item).chopped(1).toDouble();
    m_view->setScale(percent / 100 * logicalDpiX() / 72.0);
}

void PrintPreviewDialog::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setMinMax(1, m_document.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 0;
    int last = m_document.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage() - 1, 0, last);
        last = std::clamp(printer.toPage() - 1, first, last);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_view->currentPage();
    }
    const PageRange range(m_document, first, last);
    bool canceled = false;
    if (!printWithProgress(range, &printer, QStringLiteral("正在打印…"), this, &canceled))
        printer.abort();
}

void PrintPreviewDialog::chooseAndExportPdf()
{
    QString name = QFileInfo(m_title).completeBaseName();
    if (name.isEmpty())
        name = defaultCaption();
    QFileDialog dialog(this, QStringLiteral("导出PDF"),
                       QDir::home().filePath(name + QStringLiteral(".pdf")),
                       QStringLiteral("PDF (*.pdf)"));
    prepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    exportPdf(dialog.selectedFiles().first());
}

bool PrintPreviewDialog::exportPdf(const QString& path)
{
    bool done = false;
    bool canceled = false;
    {
        QPdfWriter writer(path);
        writer.setTitle(m_title);
        writer.setCreator(defaultCaption());
        done = printWithProgress(m_document, &writer, QStringLiteral("正在导出PDF…"), this,
                                 &canceled);
    }
    if (done)
        m_document.pdfWritten(path);
    if (!done) {
        QFile::remove(path);
        if (!canceled)
            dialogs().messageBox(QStringLiteral("PDF文件写入失败：") + path, IconStop);
    }
    return done;
}

} // namespace ui
