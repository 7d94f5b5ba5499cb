#include "tables/TableWindow.h"

#include "platform/ui/PaintedWhileBusy.h"
#include "platform/ui/Utf8.h"
#include "sheets/OutputSession.h"
#include "store/Folders.h"
#include "store/ProgramState.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace tables
{

using ui::qs;

TableWindow::TableWindow(const QString& title, const QString& buttonName,
                         const QString& buttonCaption, bool modernLabels, QWidget* parent)
    : sheets::OutputWindow(sheets::OutputFamily::LineageTable, true, parent)
{
    setWindowTitle(title);
    setKeepFontOnCancel(true);
    m_grid = new QGridLayout(this);
    auto addRow = [this](const QString& label, QWidget* field, QWidget* extra = nullptr) {
        const int row = nextRow();
        m_grid->addWidget(new QLabel(label, this), row, 0);
        m_grid->addWidget(field, row, 1);
        if (extra)
            m_grid->addWidget(extra, row, 2);
    };
    addRow(modernLabels ? QStringLiteral("姓氏谱名：") : QStringLiteral("姓氏谱名"), nameBox());
    addRow(QStringLiteral("堂  号："), hallBox());
    addRow(modernLabels ? QStringLiteral("卷次：") : QStringLiteral("选择卷次"), volumeBox());
    addRow(modernLabels ? QStringLiteral("繁简：") : QStringLiteral("选择繁简"), scriptBox());
    addRow(QStringLiteral("字体："), fontBox(), fontButton());

    m_generate = new QPushButton(buttonCaption, this);
    m_generate->setObjectName(buttonName);
    m_generate->setEnabled(true);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("透明标签1"));
    connectOutputButton(m_generate, [this] { generate(); });
}

void TableWindow::placeBottom()
{
    m_grid->addWidget(progressBar(), nextRow(), 0, 1, 3);
    m_grid->addWidget(m_status, nextRow(), 0, 1, 3);
    m_grid->addWidget(m_generate, nextRow(), 0, 1, 3);
}

void TableWindow::openTableWorkbook()
{
    sheets::openFitToWidthSession();
}

bool TableWindow::traditional() const
{
    return store::programState().textMode == store::Traditional;
}

SheetTexts TableWindow::sheetTexts() const
{
    SheetTexts texts;
    texts.fontName = fontBox()->text().toStdString();
    texts.registerName = nameBox()->text().toStdString();
    texts.hallName = hallBox()->text().toStdString();
    texts.volumeTable = outputVolume();
    texts.traditional = traditional();
    return texts;
}

void TableWindow::finish(const std::string& folder, const std::string& fileStem, bool isProtected)
{
    const std::string genealogy =
        store::genealogyFolder(store::programState().genealogyId).string();
    const std::string file = store::safeFileName(fileStem) + ".xls";
    if (sheets::finishExcelSession(genealogy, {folder, file, isProtected}))
        accept();
    else
        m_generate->setEnabled(true);
}

void TableWindow::Progress::setCaption(const std::string& text)
{
    m_window.m_status->setText(qs(text));
}

namespace
{
constexpr int kPartSteps = 1000;
} // namespace

void TableWindow::Progress::setMaximum(int maximum)
{
    m_maximum = std::max(1, maximum);
    m_value = std::min(m_value, m_maximum);
    if (m_parts == 0)
        m_window.progressBar()->setMaximum(m_maximum);
    else
        show();
}

void TableWindow::Progress::setValue(int value)
{
    m_value = std::clamp(value, 0, m_maximum);
    show();
}

void TableWindow::Progress::advance()
{
    setValue(m_value + 1);
}

void TableWindow::Progress::beginPart(int part, int parts)
{
    if (parts < 1)
        return;
    if (m_parts != parts) {
        m_parts = parts;
        m_shown = 0;
        m_window.progressBar()->setMaximum(parts * kPartSteps);
    }
    m_part = std::clamp(part, 0, parts - 1);
    m_maximum = 1;
    m_value = 0;
    show();
}

void TableWindow::Progress::show()
{
    QProgressBar* bar = m_window.progressBar();
    if (m_parts == 0) {
        bar->setValue(m_value);
        return;
    }
    // Within a run the bar only moves forward: a part that ends by going
    // back to 0 leaves it where the part brought it.
    const int at = m_part * kPartSteps + int(qint64(m_value) * kPartSteps / m_maximum);
    if (at <= m_shown) {
        // The caption is seen while the output runs, the bar standing or not.
        ui::keepPainted();
        return;
    }
    m_shown = at;
    bar->setValue(m_shown);
}

} // namespace tables
