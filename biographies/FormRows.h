#pragma once

#include <QString>

class QGridLayout;
class QWidget;

namespace biographies
{

// Adds a row under the grid's last one: the caption, the field and, when
// given, a control beside the field.
void addFormRow(QGridLayout* grid, const QString& caption, QWidget* field,
                QWidget* beside = nullptr);

// Adds a row with one control in the field's column, or across the grid.
void addFormRow(QGridLayout* grid, QWidget* control, bool across = false);

} // namespace biographies
