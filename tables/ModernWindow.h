#pragma once

#include "tables/ModernCollection.h"
#include "tables/TableWindow.h"

namespace tables
{

// ModernVerticalWindow and ModernHorizontalWindow: the frame's options and
// the generate button of a modern table.
class ModernWindow : public TableWindow
{
    Q_OBJECT
  public:
    ModernWindow(bool vertical, QWidget* parent = nullptr);

  protected:
    void generate() override;

  private:
    void exportModernVertical();
    void exportModernHorizontal();
    void openModernWorkbook();
    ModernOptions options() const;

    bool m_vertical;
};

} // namespace tables
