#pragma once

#include <QDialog>

namespace editor
{

// The about box: the program's name, contact details and a link to the manual.
class AboutWindow : public QDialog
{
    Q_OBJECT
  public:
    explicit AboutWindow(QWidget* parent = nullptr);
};

} // namespace editor
