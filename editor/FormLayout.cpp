/*
 * Creates labels, line edits and buttons as children of the parent widget at fixed pixel
 * positions, so the parent owns and deletes them.
 */
#include "editor/FormLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace editor {

QLabel* placeLabel(QWidget* parent, const QString& caption, int x, int y, int w,
                   const QString& objectName)
{
    auto* label = new QLabel(caption, parent);
    // An empty name leaves the label unnamed.
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setGeometry(x, y, w, 24);
    return label;
}

QLineEdit* placeEdit(QWidget* parent, const QString& objectName, int x, int y, int w)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setGeometry(x, y, w, 24);
    return edit;
}

QPushButton* placeButton(QWidget* parent, const QString& objectName, const QString& caption,
                         int x, int y, int w)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setGeometry(x, y, w, 28);
    // Turning off auto-default keeps a focused button from becoming the dialog's default, so Enter
    // in a field does not press it.
    button->setAutoDefault(false);
    return button;
}

} // namespace editor
