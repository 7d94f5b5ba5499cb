#include "biographies/BiographyWindow.h"

#include "biographies/BiographyExport.h"
#include "biographies/BiographySizes.h"
#include "biographies/FormRows.h"
#include "platform/ui/Utf8.h"
#include "sheets/SheetHelpers.h"
#include "store/ProgramState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace biographies
{

using ui::qs;

BiographyWindow::BiographyWindow(BiographyLayout layout, QWidget* parent)
    : sheets::OutputWindow(sheets::OutputFamily::Biography, false, parent), m_layout(layout)
{
    setWindowTitle(layout == BiographyLayout::Horizontal ? QStringLiteral("传记横排预览窗口")
                                                         : QStringLiteral("传记竖排预览窗口"));
    m_sizeBox = new QComboBox(this);
    m_sizeBox->setObjectName(QStringLiteral("组合框_字号"));
    for (const std::string& item : biographySizeItems())
        m_sizeBox->addItem(qs(item));
    m_sizeCheck = new QCheckBox(this);
    m_sizeCheck->setObjectName(QStringLiteral("选择框1"));
    m_punctuation = new QCheckBox(QStringLiteral("去标点符号"), this);
    m_punctuation->setObjectName(QStringLiteral("选择框_去标点"));
    m_generate = new QPushButton(QStringLiteral("打印预览"), this);
    m_generate->setObjectName(layout == BiographyLayout::Horizontal
                                  ? QStringLiteral("按钮_传记横排")
                                  : QStringLiteral("按钮_传记到EXCEL"));
    placeControls();

    // Without a volume there is nothing to print.
    m_generate->setEnabled(!outputVolume().empty());
    store::programState().outputFont = fontBox()->text().toStdString();
    m_sizeBox->setCurrentIndex(0);

    connect(fontBox(), &QLineEdit::textEdited, this, &BiographyWindow::defaultBiographySize);
    // Writing the font box from the font button changes it as typing does.
    connect(fontButton(), &QPushButton::clicked, this, &BiographyWindow::defaultBiographySize);
    connect(m_sizeCheck, &QCheckBox::clicked, this, &BiographyWindow::onBodySizeBoxChecked);
    connectOutputButton(m_generate, [this] { exportBiography(); });
    if (layout == BiographyLayout::Horizontal)
        connect(this, &QDialog::finished, this, [] { sheets::closeExcel(); });
}

void BiographyWindow::placeControls()
{
    auto* grid = new QGridLayout(this);
    addFormRow(grid, QStringLiteral("谱名："), nameBox());
    addFormRow(grid, QStringLiteral("堂号："), hallBox());
    addFormRow(grid, QStringLiteral("卷次："), volumeBox());
    addFormRow(grid, QStringLiteral("繁简："), scriptBox());
    addFormRow(grid, QStringLiteral("字体："), fontBox(), fontButton());
    addFormRow(grid, QStringLiteral("字号："), m_sizeBox, m_sizeCheck);
    addFormRow(grid, m_punctuation);
    addFormRow(grid, progressBar(), true);
    addFormRow(grid, m_generate);
}

void BiographyWindow::defaultBiographySize()
{
    if (const auto size =
            biographies::defaultBiographySize(m_layout, fontBox()->text().toStdString()))
        m_sizeBox->setCurrentText(qs(*size));
}

void BiographyWindow::onBodySizeBoxChecked(bool checked)
{
    const QString font = fontBox()->text();
    if (checked && (font == QStringLiteral("华文中宋") || font == QStringLiteral("华文楷体")))
        m_sizeBox->setCurrentText(QStringLiteral("19.5"));
}

void BiographyWindow::exportBiography()
{
    beginOutput(m_generate);
    BiographyRequest request;
    request.layout = m_layout;
    request.genealogyId = store::programState().genealogyId;
    request.volumeTable = outputVolume();
    request.genealogyName = nameBox()->text().toStdString();
    request.hallName = hallBox()->text().toStdString();
    request.font = store::programState().outputFont;
    request.bodyFontSize = m_sizeBox->currentText().toDouble();
    request.filterPunctuation = m_punctuation->isChecked();
    request.traditional = store::programState().textMode == store::Traditional;

    QProgressBar* bar = progressBar();
    BiographyProgress progress;
    progress.start = [bar](int maximum) {
        bar->setMaximum(std::max(maximum, 1));
        bar->setValue(0);
    };
    progress.advance = [bar](int value) { bar->setValue(value); };
    if (biographies::exportBiography(connection(), request, progress)) {
        accept();
        return;
    }
    // A failed run writes nothing; the user may choose again.
    m_generate->setEnabled(true);
    bar->setValue(0);
}

} // namespace biographies
