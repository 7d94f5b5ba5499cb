#pragma once

#include "platform/db/Connection.h"
#include "sheets/DirectoryWalk.h"
#include "sheets/OutputDialog.h"

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ui
{
class PaintedWhileBusy;
}

namespace sheets
{

// Which family of output windows a frame serves; the families name some of
// their controls differently.
enum class OutputFamily { Chart, LineageTable, Statistics, Biography };

// The frame every chart, table, statistics and biography window shares: the
// genealogy's name and hall, a connection of its own, the volumes of one
// type, the chosen volume and (for some windows) its directory rows, the
// text-mode box, the font box and button, and the progress bar. A window
// derives from it, places the controls and adds its own; its generate
// button runs the output as the window's work (OutputDialog).
class OutputWindow : public OutputDialog
{
    Q_OBJECT
  public:
    // Font the boxes show by default.
    static QString defaultFontName();

    OutputWindow(OutputFamily family, bool keepsDirectories, QWidget* parent = nullptr);
    ~OutputWindow() override;

    QLineEdit* nameBox() const { return m_nameBox; }
    QLineEdit* hallBox() const { return m_hallBox; }
    QComboBox* volumeBox() const { return m_volumeBox; }
    QComboBox* scriptBox() const { return m_scriptBox; }
    QLineEdit* fontBox() const { return m_fontBox; }
    QPushButton* fontButton() const { return m_fontButton; }
    QProgressBar* progressBar() const { return m_progress; }

    // Table name of the chosen volume; empty when none.
    const std::string& outputVolume() const { return m_outputVolume; }
    // Directory rows of the chosen volume in position order (windows that keep them).
    const std::vector<DirectoryEntry>& directoryNames() const { return m_directories; }
    db::Connection& connection() { return m_connection; }

    // The first step of every generator: disables its button, resets the
    // progress bar and takes the font box's text as the output font. From
    // then until the window closes it repaints while the output runs: each
    // move of the progress bar processes the pending events other than user
    // input when some time has passed since they last were (see
    // ui::PaintedWhileBusy), and the bar is painted with them, not at once
    // for every move.
    void beginOutput(QPushButton* generateButton);

    void done(int result) override;

  public Q_SLOTS:
    void onOutputVolumeChanged(int index);
    void onOutputScriptChanged(int index);
    void chooseOutputFont();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Where a refused vertical font leaves the output font.
    enum class RefusedFont { BecomesDefault, StaysRefused };
    void setRefusedFontPolicy(RefusedFont policy) { m_refusedFont = policy; }
    // A cancelled font dialog changes nothing (else its font is taken).
    void setKeepFontOnCancel(bool keep) { m_keepFontOnCancel = keep; }

    // Makes a volume the chosen one, also one the box does not list, and
    // reloads its directory rows where the window keeps them.
    void setOutputVolume(const std::string& table);

  private:
    void onOutputWindowCreated();
    void loadDirectories();

    OutputFamily m_family;
    bool m_keepsDirectories;
    RefusedFont m_refusedFont = RefusedFont::BecomesDefault;
    bool m_keepFontOnCancel = false;
    QString m_dialogFont;
    db::Connection m_connection;
    std::string m_outputVolume;
    std::vector<DirectoryEntry> m_directories;

    QLineEdit* m_nameBox = nullptr;
    QLineEdit* m_hallBox = nullptr;
    QComboBox* m_volumeBox = nullptr;
    QComboBox* m_scriptBox = nullptr;
    QLineEdit* m_fontBox = nullptr;
    QPushButton* m_fontButton = nullptr;
    QProgressBar* m_progress = nullptr;
    std::unique_ptr<ui::PaintedWhileBusy> m_painted;
};

} // namespace sheets
