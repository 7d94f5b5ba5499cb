#pragma once

#include "charts/ChartOptions.h"
#include "sheets/OutputWindow.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace charts
{

// The five chart option windows.
enum class ChartKind {
    HangingLineVertical,
    HangingLineHorizontal,
    MelonVine,
    FullVerticalLine,
    FlourishingBranches,
};

// Sets the generator a kind of window runs (replacing an earlier one). A
// window of a kind without a generator opens with its button disabled.
void setChartGenerator(ChartKind kind, ChartGenerator generator);
const ChartGenerator* chartGenerator(ChartKind kind);

// A chart option window: the output frame with the chart's own controls and
// generate button. Pressing the button runs the kind's generator, saves and
// previews the workbook and closes the window.
class ChartWindow : public sheets::OutputWindow
{
    Q_OBJECT
  public:
    explicit ChartWindow(ChartKind kind, QWidget* parent = nullptr);

    ChartKind kind() const { return m_kind; }
    QPushButton* generateButton() const { return m_generate; }
    QComboBox* weightBox() const { return m_weightBox; } // nullptr without one
    QLineEdit* memberBox() const { return m_memberBox; } // nullptr without one
    const GlyphSet& glyphs() const { return m_glyphs; }

    // What the generator is given now.
    ChartOptions options();

  public Q_SLOTS:
    // Outline windows: the chosen weight sets the glyph set.
    void onLineWeightChanged();
    void generate();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The chart's own controls, after the frame's creation steps.
    void onChartWindowCreated();
    void buildLayout(const QString& hallLabel);

    ChartKind m_kind;
    GlyphSet m_glyphs = lightGlyphs();
    bool m_weightChosen = false;
    bool m_weightTyped = false;
    QPushButton* m_generate = nullptr;
    QComboBox* m_weightBox = nullptr;
    QLineEdit* m_memberBox = nullptr;
};

} // namespace charts
