#pragma once

#include "tables/FiveGenEngine.h"
#include "tables/TableWindow.h"

class QCheckBox;
class QRadioButton;

namespace tables
{

// FiveGenVerticalWindow and FiveGenHorizontalWindow: the options of a
// five-generation table and its generate button.
class FiveGenWindow : public TableWindow
{
    Q_OBJECT
  public:
    FiveGenWindow(bool vertical, QWidget* parent = nullptr);

    QComboBox* charactersBox() const { return m_characters; }
    QComboBox* sizeBox() const { return m_size; }
    int columnLineBytes() const { return m_columnLineBytes; }
    TableOrder order() const;

  public Q_SLOTS:
    void onCharactersPerColumnChanged(int index);
    void onSpecifiedOrderChosen();

  protected:
    void generate() override;

  private:
    void exportFiveGenerationVertical();
    void exportFiveGenerationHorizontal();
    FiveGenOptions options() const;

    bool m_vertical;
    int m_columnLineBytes = 12;
    QComboBox* m_characters = nullptr;
    QComboBox* m_size = nullptr;
    QRadioButton* m_byDirectory = nullptr;
    QRadioButton* m_byGeneration = nullptr;
    QRadioButton* m_specified = nullptr;
    QCheckBox* m_removePunctuation = nullptr;
    QCheckBox* m_addRelation = nullptr;
};

} // namespace tables
