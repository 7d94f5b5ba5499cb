#pragma once

#include "biographies/BiographyLayout.h"
#include "sheets/OutputWindow.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace biographies
{

// The option window of one biography layout: the frame's volume, names,
// text mode and font, plus the body size with a default for each known
// font, the punctuation filter and the generate button, which writes the
// output and closes the window.
class BiographyWindow : public sheets::OutputWindow
{
    Q_OBJECT
  public:
    explicit BiographyWindow(BiographyLayout layout, QWidget* parent = nullptr);

    BiographyLayout layout() const { return m_layout; }
    QComboBox* sizeBox() const { return m_sizeBox; }
    QPushButton* generateButton() const { return m_generate; }

  public Q_SLOTS:
    // The font box changed: proposes the font's body size.
    void defaultBiographySize();
    void onBodySizeBoxChecked(bool checked);
    void exportBiography();

  private:
    void placeControls();

    BiographyLayout m_layout;
    QComboBox* m_sizeBox = nullptr;
    QCheckBox* m_sizeCheck = nullptr;
    QCheckBox* m_punctuation = nullptr;
    QPushButton* m_generate = nullptr;
};

} // namespace biographies
