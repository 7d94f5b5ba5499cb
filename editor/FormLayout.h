#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace editor {

// Small helpers that place a dialog's controls at fixed positions, as the
// dialogs of this program are laid out.
QLabel* placeLabel(QWidget* parent, const QString& caption, int x, int y, int w = 60,
                   const QString& objectName = {});
QLineEdit* placeEdit(QWidget* parent, const QString& objectName, int x, int y, int w);
QPushButton* placeButton(QWidget* parent, const QString& objectName, const QString& caption,
                         int x, int y, int w = 90);

} // namespace editor
