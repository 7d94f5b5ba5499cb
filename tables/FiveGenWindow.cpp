#include "tables/FiveGenWindow.h"

#include "editor/WindowNames.h"
#include "platform/ui/DialogService.h"
#include "sheets/SheetHelpers.h"
#include "tables/FiveGenHorizontalSheet.h"
#include "tables/FiveGenVerticalSheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tables
{

FiveGenWindow::FiveGenWindow(bool vertical, QWidget* parent)
    : TableWindow(vertical ? QStringLiteral("世系竖排置表至EXCEL窗口")
                           : QStringLiteral("世系横排置表至EXCEL窗口"),
                  vertical ? QStringLiteral("查询按钮_世系竖")
                           : QStringLiteral("查询按钮_世系_横排"),
                  QStringLiteral("世系置表至EXCEL"), false, parent),
      m_vertical(vertical)
{
    setObjectName(vertical ? editor::names::fiveGenVerticalWindow()
                           : editor::names::fiveGenHorizontalWindow());
    if (vertical) {
        m_characters = new QComboBox(this);
        m_characters->setObjectName(QStringLiteral("组合框_字数"));
        m_characters->addItems({QStringLiteral("六字版"), QStringLiteral("七字版")});
        m_characters->setCurrentIndex(0);
        m_size = new QComboBox(this);
        m_size->setObjectName(QStringLiteral("组合框_字号"));
        // Defaults of some fonts lie outside the list, so the box takes any text.
        m_size->setEditable(true);
        m_size->setInsertPolicy(QComboBox::NoInsert);
        m_size->addItem(QString());
        for (int half = 24; half <= 45; ++half)
            m_size->addItem(QString::number(half / 2.0));
        const int row = nextRow();
        grid()->addWidget(new QLabel(QStringLiteral("每列字数"), this), row, 0);
        grid()->addWidget(m_characters, row, 1);
        const int sizeRow = nextRow();
        grid()->addWidget(new QLabel(QStringLiteral("选择字号"), this), sizeRow, 0);
        grid()->addWidget(m_size, sizeRow, 1);
        connect(m_characters, &QComboBox::activated, this,
                &FiveGenWindow::onCharactersPerColumnChanged);
    }

    m_byDirectory = new QRadioButton(QStringLiteral("按目录顺序输出"), this);
    m_byDirectory->setObjectName(QStringLiteral("单选框_按目录顺序"));
    m_byGeneration = new QRadioButton(QStringLiteral("按世代顺序输出"), this);
    m_byGeneration->setObjectName(QStringLiteral("单选框_按世代顺序"));
    m_specified = new QRadioButton(QStringLiteral("按指定顺序输出"), this);
    m_specified->setObjectName(QStringLiteral("单选框_按指定顺序"));
    auto* group = new QButtonGroup(this);
    for (QRadioButton* radio : {m_byDirectory, m_byGeneration, m_specified}) {
        group->addButton(radio);
        grid()->addWidget(radio, nextRow(), 1);
    }
    m_byDirectory->setChecked(true);
    if (vertical)
        connect(m_specified, &QRadioButton::clicked, this, &FiveGenWindow::onSpecifiedOrderChosen);

    m_removePunctuation = new QCheckBox(QStringLiteral("去标点符号"), this);
    m_removePunctuation->setObjectName(QStringLiteral("选择框_去标点符号"));
    grid()->addWidget(m_removePunctuation, nextRow(), 1);
    if (vertical) {
        m_addRelation = new QCheckBox(QStringLiteral("添加父子女关系"), this);
        m_addRelation->setObjectName(QStringLiteral("选择框_加父子女关系"));
        grid()->addWidget(m_addRelation, nextRow(), 1);
        onCharactersPerColumnChanged(0);
    }
    placeBottom();
}

TableOrder FiveGenWindow::order() const
{
    if (m_byDirectory->isChecked())
        return TableOrder::ByDirectory;
    if (m_byGeneration->isChecked())
        return TableOrder::ByGeneration;
    return TableOrder::Specified;
}

void FiveGenWindow::onCharactersPerColumnChanged(int index)
{
    if (index == 0) {
        m_columnLineBytes = 12;
        m_size->setCurrentText(QStringLiteral("16.5"));
    } else if (index == 1) {
        m_columnLineBytes = 14;
        m_size->setCurrentText(QStringLiteral("14.5"));
    }
}

void FiveGenWindow::onSpecifiedOrderChosen()
{
    ui::dialogs().messageBox(QStringLiteral("暂无此功能,下一版添加支线谱输出!"),
                             ui::IconInformation);
}

FiveGenOptions FiveGenWindow::options() const
{
    FiveGenOptions o;
    o.volumeTable = outputVolume();
    o.roots = directoryNames();
    o.order = order();
    o.removePunctuation = m_removePunctuation->isChecked();
    o.addRelation = m_addRelation && m_addRelation->isChecked();
    o.columnLineBytes = m_columnLineBytes;
    o.traditional = traditional();
    return o;
}

void FiveGenWindow::generate()
{
    if (m_vertical)
        exportFiveGenerationVertical();
    else
        exportFiveGenerationHorizontal();
}

void FiveGenWindow::exportFiveGenerationVertical()
{
    beginOutput(generateButton());
    openTableWorkbook();
    const SheetTexts texts = sheetTexts();
    const double preset = defaultBodyFontSize(m_columnLineBytes, texts.fontName);
    if (preset > 0)
        m_size->setCurrentText(QString::number(preset));
    // A size box that holds no number leaves the body text at the default size.
    const double bodySize = m_size->currentText().trimmed().toDouble();
    Progress progress(*this);
    const FiveGenOptions o = options();
    FiveGenVerticalSheet sheet(texts, bodySize, o.order, progress);
    layOutFiveGenerationTables(connection(), o, sheet, progress);
    finish("世系竖排", outputVolume(), false);
}

void FiveGenWindow::exportFiveGenerationHorizontal()
{
    beginOutput(nullptr);
    openTableWorkbook();
    sheets::setPageMargins(50, 50, 50, 41);
    setFiveGenHorizontalColumnWidths();
    Progress progress(*this);
    const FiveGenOptions o = options();
    FiveGenHorizontalSheet sheet(sheetTexts(), o.order, progress);
    layOutFiveGenerationTables(connection(), o, sheet, progress);
    finish("世系横排", outputVolume() + "横排", false);
}

} // namespace tables
