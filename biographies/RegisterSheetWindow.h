#pragma once

#include "sheets/OutputDialog.h"

class QLineEdit;
class QPushButton;

namespace biographies
{

// The two names of the register form and its button; stays open after each
// form so that it can be produced again; a close asked for while a form is
// written waits for it (OutputDialog).
class RegisterSheetWindow : public sheets::OutputDialog
{
    Q_OBJECT
  public:
    explicit RegisterSheetWindow(QWidget* parent = nullptr);

    QLineEdit* nameBox() const { return m_nameBox; }
    QLineEdit* hallBox() const { return m_hallBox; }
    QPushButton* printButton() const { return m_print; }

  public Q_SLOTS:
    void exportRegisterSheet();

  private:
    QLineEdit* m_nameBox = nullptr;
    QLineEdit* m_hallBox = nullptr;
    QPushButton* m_print = nullptr;
};

} // namespace biographies
