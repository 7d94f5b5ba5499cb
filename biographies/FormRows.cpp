#include "biographies/FormRows.h"

#include <QGridLayout>
#include <QLabel>

namespace biographies
{

namespace
{

int nextRow(const QGridLayout* grid)
{
    return grid->count() == 0 ? 0 : grid->rowCount();
}

} // namespace

void addFormRow(QGridLayout* grid, const QString& caption, QWidget* field, QWidget* beside)
{
    const int row = nextRow(grid);
    grid->addWidget(new QLabel(caption, grid->parentWidget()), row, 0);
    grid->addWidget(field, row, 1);
    if (beside)
        grid->addWidget(beside, row, 2);
}

void addFormRow(QGridLayout* grid, QWidget* control, bool across)
{
    const int row = nextRow(grid);
    if (across)
        grid->addWidget(control, row, 0, 1, 3);
    else
        grid->addWidget(control, row, 1);
}

} // namespace biographies
