/*
 * Builds the frame shared by the output windows and keeps its chosen volume, its directory rows,
 * the program-wide output font and the text mode in step with its controls. The constructor
 * creates the controls and names some of them by family. It then wires the volume box, and the
 * script box and font button for every family but Statistics. Finally it loads the start settings,
 * opens the window's own connection and fills the volume box. Choosing a volume, from the box or
 * through setOutputVolume, always reloads the directory rows. beginOutput sets the output font and
 * the repainting used during work, and done releases that repainting once no work runs.
 */
#include "sheets/OutputWindow.h"

#include "platform/db/Recordset.h"
#include "platform/text/ByteText.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/PaintedWhileBusy.h"
#include "platform/ui/Utf8.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"

#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace sheets
{

using ui::qs;

namespace
{

// True when the font name's last two bytes equal either of the two marks; callers then force the
// simplified text mode.
bool endsInScriptMark(const std::string& font)
{
    const std::string last = text::rightBytes(font, 2);
    return last == "简" || last == "繁";
}

QLineEdit* makeEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

QString OutputWindow::defaultFontName()
{
    return QStringLiteral("华文中宋");
}

OutputWindow::OutputWindow(OutputFamily family, bool keepsDirectories, QWidget* parent)
    : OutputDialog(parent), m_family(family), m_keepsDirectories(keepsDirectories)
{
    // Chart and Biography share the short button caption, its object name and a preset dialog
    // font; the other families start the dialog with no family.
    const bool chartLike = family == OutputFamily::Chart || family == OutputFamily::Biography;
    m_nameBox = makeEdit(this, QStringLiteral("编辑框_姓氏"));
    m_hallBox = makeEdit(this, family == OutputFamily::Biography ? QStringLiteral("编辑框_传堂号")
                                                                 : QStringLiteral("编辑框_堂号"));
    m_volumeBox = new QComboBox(this);
    m_volumeBox->setObjectName(QStringLiteral("卷次组合框"));
    m_volumeBox->setEditable(true);
    // Typing into the box changes nothing: no item is added and Enter chooses nothing.
    m_volumeBox->setInsertPolicy(QComboBox::NoInsert);
    // The filter lets eventFilter swallow Enter typed into the box's text.
    m_volumeBox->lineEdit()->installEventFilter(this);
    m_scriptBox = new QComboBox(this);
    m_scriptBox->setObjectName(family == OutputFamily::Chart ? QStringLiteral("组合框_繁简")
                               : family == OutputFamily::Biography ? QStringLiteral("组合框传")
                                                                   : QStringLiteral("组合框系"));
    m_scriptBox->addItems({QStringLiteral("简体"), QStringLiteral("繁体")});
    m_fontBox =
        makeEdit(this, family == OutputFamily::LineageTable ? QStringLiteral("编辑框_字体")
                       : family == OutputFamily::Statistics ? QStringLiteral("编辑框_统计字体")
                                                            : QStringLiteral("编辑框_传字体"));
    m_fontButton =
        new QPushButton(chartLike ? QStringLiteral("字体") : QStringLiteral("选择字体"), this);
    m_fontButton->setObjectName(chartLike ? QStringLiteral("按钮1")
                                          : QStringLiteral("按钮_字体选择"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("进度条_导出"));
    m_progress->setValue(0);
    m_dialogFont = chartLike ? defaultFontName() : QString();
    // Biography windows keep a refused '@' font as the output font, where the others fall back to
    // the default; a derived window may still change this.
    if (family == OutputFamily::Biography)
        m_refusedFont = RefusedFont::StaysRefused;

    // Within an output the bar is painted with the other pending events, at
    // most every ui::kPaintIntervalMs, not at once for every percent it moves;
    // its first and last positions are painted at once.
    connect(m_progress, &QProgressBar::valueChanged, this, [this](int value) {
        const bool atEnd = value == m_progress->minimum() || value == m_progress->maximum();
        m_progress->setUpdatesEnabled(atEnd || !ui::paintingThrottled());
        ui::keepPainted();
    });
    connect(m_volumeBox, &QComboBox::activated, this, &OutputWindow::onOutputVolumeChanged);
    if (family != OutputFamily::Statistics) {
        connect(m_scriptBox, &QComboBox::activated, this, &OutputWindow::onOutputScriptChanged);
        connect(m_fontButton, &QPushButton::clicked, this, &OutputWindow::chooseOutputFont);
    }
    // Runs only after every control exists, because it fills the boxes.
    onOutputWindowCreated();
}

OutputWindow::~OutputWindow() = default;

void OutputWindow::onOutputWindowCreated()
{
    const store::StartSettings settings = store::readStartSettings();
    m_nameBox->setText(qs(settings.name));
    m_hallBox->setText(qs(settings.hall));
    m_fontBox->setText(defaultFontName());

    // Each window holds its own connection to the database of the program's current genealogy id.
    m_connection.open(store::databasePath(store::programState().genealogyId).string());
    const std::string type = m_family == OutputFamily::Biography ? "传记" : "世系";
    db::Recordset rs;
    rs.bind(m_connection);
    {
        // Signals are held while the box is filled and its index set, so none of these steps
        // reaches a listener.
        const QSignalBlocker block(m_volumeBox);
        // Volume names of the chosen type, in bh order; a failed query leaves the box empty.
        if (rs.open("select mz from 卷目录 where nx=? order by bh asc", {db::Value(type)}))
            for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
                m_volumeBox->addItem(qs(rs.text(0)));
        m_volumeBox->setCurrentIndex(m_volumeBox->count() > 0 ? 0 : -1);
    }
    // Read from item 0 directly because the blocked box reported nothing; with an empty box no
    // volume is chosen, and loadDirectories then loads no rows.
    m_outputVolume =
        m_volumeBox->count() > 0 ? m_volumeBox->itemText(0).trimmed().toStdString() : std::string();
    loadDirectories();
}

void OutputWindow::loadDirectories()
{
    // Cleared first, so a window that keeps no rows, or has no volume, never shows the rows of an
    // earlier volume.
    m_directories.clear();
    if (m_keepsDirectories && !m_outputVolume.empty())
        m_directories = directoryEntries(m_connection, m_outputVolume);
}

bool OutputWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_volumeBox->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Consuming Enter means typed text never chooses a volume; other keys and objects go on to
        // the base filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return OutputDialog::eventFilter(watched, event);
}

void OutputWindow::onOutputVolumeChanged(int index)
{
    // A negative index names no item and changes nothing.
    if (index < 0)
        return;
    m_outputVolume = m_volumeBox->itemText(index).trimmed().toStdString();
    loadDirectories();
}

void OutputWindow::setOutputVolume(const std::string& table)
{
    m_outputVolume = table;
    loadDirectories();
}

// Index 1 gives Traditional and index 0 Simplified; other indexes leave the mode. A font ending in
// a script mark then overrides the choice, so index 1 with such a font still gives Simplified.
void OutputWindow::onOutputScriptChanged(int index)
{
    store::ProgramState& state = store::programState();
    if (index == 1)
        state.textMode = store::Traditional;
    else if (index == 0)
        state.textMode = store::Simplified;
    if (endsInScriptMark(state.outputFont))
        state.textMode = store::Simplified;
}

void OutputWindow::chooseOutputFont()
{
    QFont font(m_dialogFont);
    // On a cancel, m_dialogFont keeps its last family, so unless m_keepFontOnCancel is set that
    // earlier family is written back as the output font.
    if (ui::dialogs().chooseFont(&font))
        m_dialogFont = font.family();
    else if (m_keepFontOnCancel)
        return;
    // The dialog's font is taken whether it was confirmed or not.
    const QString name = m_dialogFont;
    store::ProgramState& state = store::programState();
    state.outputFont = name.toStdString();
    // A family starting with '@' is refused. The box shows the default name in its unchanged face,
    // and the output font becomes the default or stays the '@' name, depending on m_refusedFont.
    if (name.startsWith(QLatin1Char('@'))) {
        m_fontBox->setText(defaultFontName());
        if (m_refusedFont == RefusedFont::BecomesDefault)
            state.outputFont = defaultFontName().toStdString();
        return;
    }
    m_fontBox->setText(name);
    // The box shows the chosen family in its own face; its other font properties are kept.
    QFont face = m_fontBox->font();
    face.setFamily(name);
    m_fontBox->setFont(face);
    if (endsInScriptMark(state.outputFont))
        state.textMode = store::Simplified;
}

void OutputWindow::beginOutput(QPushButton* generateButton)
{
    if (generateButton)
        generateButton->setEnabled(false);
    m_progress->setValue(0);
    // The box's text, which may have been typed by hand, overrides whatever chooseOutputFont
    // stored.
    store::programState().outputFont = m_fontBox->text().toStdString();
    // Created once per window; later outputs reuse it until done releases it.
    if (!m_painted)
        m_painted = std::make_unique<ui::PaintedWhileBusy>();
}

void OutputWindow::done(int result)
{
    // Repainting is released only when no work runs; the bar's updates are switched back on
    // because the throttle may have left them off.
    if (!isWorking()) {
        m_painted.reset();
        m_progress->setUpdatesEnabled(true);
    }
    OutputDialog::done(result);
}

} // namespace sheets
