#include "charts/ChartWindow.h"

#include "platform/ui/DialogService.h"
#include "platform/ui/Utf8.h"
#include "sheets/OutputSession.h"
#include "store/Folders.h"
#include "store/ProgramState.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <array>

namespace charts
{

using ui::qs;
using ui::ss;

namespace
{

enum class WeightBox { None, MelonVine, Outline };

struct KindLook {
    const char* title;
    const char* buttonName;
    const char* caption;
    bool keepsDirectories;
    const char* hallLabel;
    WeightBox weight;
    bool memberBox;
};

const KindLook& lookOf(ChartKind kind)
{
    static const std::array<KindLook, 5> looks{{
        {"世系吊线图竖窗口", "查询按钮_世系_世系图", "打印世系线图", true, "堂  号：",
         WeightBox::None, false},
        {"世系吊线图横窗口", "查询按钮_世系吊线线图_横", "打印世系线图", true, "堂  号：",
         WeightBox::None, false},
        {"世系瓜瓞图窗口", "查询按钮_世系_世系线图横至EXCEL", "世系瓜瓞图预览", true, "堂号：",
         WeightBox::MelonVine, false},
        {"世系竖线全图窗口", "查询按钮_世系_竖线全图", "世系竖线全图预览", false, "堂号：",
         WeightBox::Outline, false},
        {"世系枝繁叶茂竖线图窗口", "查询按钮_世系_竖线图", "世系枝繁叶茂竖线图预览", false,
         "堂号：", WeightBox::Outline, true},
    }};
    return looks[static_cast<std::size_t>(kind)];
}

std::array<ChartGenerator, 5>& generators()
{
    static std::array<ChartGenerator, 5> table;
    return table;
}

} // namespace

void setChartGenerator(ChartKind kind, ChartGenerator generator)
{
    generators()[static_cast<std::size_t>(kind)] = std::move(generator);
}

const ChartGenerator* chartGenerator(ChartKind kind)
{
    const ChartGenerator& g = generators()[static_cast<std::size_t>(kind)];
    return g ? &g : nullptr;
}

ChartWindow::ChartWindow(ChartKind kind, QWidget* parent)
    : sheets::OutputWindow(sheets::OutputFamily::Chart, lookOf(kind).keepsDirectories, parent),
      m_kind(kind)
{
    const KindLook& s = lookOf(kind);
    setWindowTitle(qs(s.title));
    m_generate = new QPushButton(qs(s.caption), this);
    m_generate->setObjectName(qs(s.buttonName));
    m_generate->setEnabled(chartGenerator(kind) != nullptr);
    connectOutputButton(m_generate, [this] { generate(); });
    onChartWindowCreated();
    buildLayout(qs(s.hallLabel));
}

void ChartWindow::onChartWindowCreated()
{
    const KindLook& s = lookOf(m_kind);
    if (s.weight != WeightBox::None) {
        m_weightBox = new QComboBox(this);
        m_weightBox->setObjectName(QStringLiteral("组合框_粗细"));
        m_weightBox->setEditable(true);
        m_weightBox->setInsertPolicy(QComboBox::NoInsert);
        const QSignalBlocker block(m_weightBox);
        if (s.weight == WeightBox::MelonVine) {
            m_weightBox->addItems({QStringLiteral("粗"), QStringLiteral("细")});
            // Shows "粗" with no item chosen: the chart stays light until one is.
            m_weightBox->setCurrentIndex(-1);
            m_weightBox->setEditText(QStringLiteral("粗"));
            connect(m_weightBox, &QComboBox::activated, this, [this] { m_weightChosen = true; });
            m_weightBox->installEventFilter(this);
            connect(m_weightBox->lineEdit(), &QLineEdit::textEdited, this,
                    [this] { m_weightTyped = true; });
        } else {
            m_weightBox->addItems({QStringLiteral("细"), QStringLiteral("粗")});
            m_weightBox->setCurrentIndex(0);
            onLineWeightChanged();
            connect(m_weightBox, &QComboBox::activated, this, &ChartWindow::onLineWeightChanged);
        }
    }

    if (s.memberBox) {
        const store::ProgramState& state = store::programState();
        setWindowTitle(qs("[" + state.selectedName + "]公_枝繁叶茂竖线图窗口"));
        // Starts on the main window's volume, even one the box does not list.
        {
            const QSignalBlocker block(volumeBox());
            volumeBox()->setEditText(qs(state.currentVolume));
        }
        setOutputVolume(state.currentVolume);
        m_memberBox = new QLineEdit(this);
        m_memberBox->setObjectName(QStringLiteral("编辑框_名字"));
        m_memberBox->setText(qs(state.selectedName));
    }
}

void ChartWindow::buildLayout(const QString& hallLabel)
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    auto add = [&](const QString& label, QWidget* field, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(field, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    add(QStringLiteral("姓氏谱名："), nameBox());
    add(hallLabel, hallBox());
    add(QStringLiteral("卷次："), volumeBox());
    if (m_memberBox)
        add(QStringLiteral("名字："), m_memberBox);
    add(QStringLiteral("繁简："), scriptBox());
    if (m_weightBox)
        add(QStringLiteral("粗细："), m_weightBox);
    add(QStringLiteral("字体："), fontBox(), fontButton());
    grid->addWidget(progressBar(), row++, 0, 1, 3);
    grid->addWidget(m_generate, row, 0, 1, 3);
    setMinimumWidth(360);
}

bool ChartWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the box with its text untouched must not pick the item of that
    // text, as the box would on its own: nothing was chosen.
    if (watched == m_weightBox && m_kind == ChartKind::MelonVine &&
        event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !m_weightTyped) {
        const QSignalBlocker block(m_weightBox);
        const int index = m_weightBox->currentIndex();
        const QString text = m_weightBox->currentText();
        const bool handled = m_weightBox->event(event);
        if (m_weightBox->currentIndex() != index) {
            m_weightBox->setCurrentIndex(index);
            m_weightBox->setEditText(text);
        }
        return handled;
    }
    return sheets::OutputWindow::eventFilter(watched, event);
}

void ChartWindow::onLineWeightChanged()
{
    if (const GlyphSet* set = glyphSetForWeight(ss(m_weightBox->currentText())))
        m_glyphs = *set;
}

ChartOptions ChartWindow::options()
{
    ChartOptions o;
    o.connection = &connection();
    o.outputVolume = outputVolume();
    o.directories = directoryNames();
    o.genealogyName = ss(nameBox()->text());
    o.hallName = ss(hallBox()->text());
    o.fontName = ss(fontBox()->text());
    o.glyphs = m_glyphs;
    if (m_kind == ChartKind::MelonVine)
        o.glyphs = m_weightChosen && m_weightBox->currentText() == QStringLiteral("粗")
                       ? heavyGlyphs()
                       : lightGlyphs();
    if (m_memberBox)
        o.memberName = ss(m_memberBox->text());
    QProgressBar* bar = progressBar();
    o.progress.setMaximum = [bar](int value) {
        bar->setMinimum(0);
        bar->setMaximum(value);
    };
    o.progress.setPosition = [bar](int value) { bar->setValue(value); };
    return o;
}

void ChartWindow::generate()
{
    const ChartGenerator* generator = chartGenerator(m_kind);
    if (!generator)
        return;
    beginOutput(m_generate);
    const std::optional<sheets::OutputFile> file = (*generator)(options());
    const std::string folder = store::genealogyFolder(store::programState().genealogyId).string();
    if (file && sheets::finishExcelSession(folder, *file)) {
        accept();
        return;
    }
    // Nothing was saved: the user may try again.
    m_generate->setEnabled(true);
}

} // namespace charts
