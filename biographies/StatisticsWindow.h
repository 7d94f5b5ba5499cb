#pragma once

#include "sheets/OutputWindow.h"

class QLabel;
class QPushButton;

namespace biographies
{

// Picks a lineage volume and writes its statistics sheet; closes after a
// saved sheet. Its text-mode box and font button do nothing.
class StatisticsWindow : public sheets::OutputWindow
{
    Q_OBJECT
  public:
    explicit StatisticsWindow(QWidget* parent = nullptr);

    QPushButton* generateButton() const { return m_generate; }

  public Q_SLOTS:
    void exportStatistics();

  private:
    QPushButton* m_generate = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace biographies
