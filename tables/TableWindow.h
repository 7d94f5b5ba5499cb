#pragma once

#include "sheets/OutputSession.h"
#include "sheets/OutputWindow.h"
#include "tables/SheetTexts.h"
#include "tables/TableProgress.h"

class QGridLayout;
class QLabel;

namespace tables
{

// What the lineage-table windows share on top of the output frame: their
// layout, the generate button, the status caption and the end of an output.
class TableWindow : public sheets::OutputWindow
{
    Q_OBJECT
  public:
    TableWindow(const QString& title, const QString& buttonName, const QString& buttonCaption,
                bool modernLabels, QWidget* parent);

    QPushButton* generateButton() const { return m_generate; }
    QLabel* statusLabel() const { return m_status; }

  protected:
    virtual void generate() = 0;

    // Row of the layout where a window adds its own controls.
    QGridLayout* grid() const { return m_grid; }
    int nextRow() { return m_row++; }
    void placeBottom();

    // A new workbook whose pages print one page wide, as laid out.
    void openTableWorkbook();

    // Texts the sheet prints, read from the boxes now.
    SheetTexts sheetTexts() const;
    bool traditional() const;

    // Saves, previews and closes the window; when the save fails the window
    // stays open with its button enabled.
    void finish(const std::string& folder, const std::string& fileStem, bool isProtected);

    // The status caption and the progress bar as an output drives them.
    class Progress : public TableProgress
    {
      public:
        explicit Progress(TableWindow& window) : m_window(window) {}
        void setCaption(const std::string& text) override;
        void setMaximum(int maximum) override;
        void setValue(int value) override;
        void advance() override;
        void beginPart(int part, int parts) override;

      private:
        void show();

        TableWindow& m_window;
        int m_part = 0;
        int m_parts = 0; // 0: the values go to the bar as they are
        int m_maximum = 1;
        int m_value = 0;
        int m_shown = 0;
    };

  private:
    QGridLayout* m_grid = nullptr;
    int m_row = 0;
    QPushButton* m_generate = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace tables
